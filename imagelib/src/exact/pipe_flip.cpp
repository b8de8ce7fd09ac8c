// The flips of files read from pipes or written to descriptors: a pipe's file is copied first,
// within what its headers say, then flipped from the copy as a regular file is.
#include <cerrno>

#include <corvane/pipe_flip.h>

#include "descriptor_output.h"
#include "flip_results.h"
#include "output_target.h"
#include "pipe_staging.h"
#include "targeted_flips.h"

namespace corvane {

namespace {

// Exact goes to the exact flip and any other method to the general FlipInto, both writing into the
// same target.
FlipResult FlipWith(FlipMethod method, FlipInput input, const OutputTarget& target, FlipDirection direction,
                    const FlipOptions& options) {
    return method == FlipMethod::Exact ? FlipExactlyInto(std::move(input), target, direction, options)
                                       : FlipInto(std::move(input), target, direction, options);
}

// The exact method admits the headers before it copies anything. The failure result is given the
// bytes read so far, so a refusal still reports how much the pipe yielded.
StagedPipe Stage(std::FILE* input, FlipMethod method, const FlipOptions& options) {
    StagedPipe staged =
        method == FlipMethod::Exact ? StagePipeExactly(input, options) : StagePipeForResaving(input, options);
    staged.failure.inputBytes = staged.bytesRead;
    return staged;
}

// The flip read from the staged copy, so the result's input byte count is set to the bytes read
// from the pipe.
FlipResult WithInputBytes(FlipResult result, const StagedPipe& staged) {
    result.inputBytes = staged.bytesRead;
    return result;
}

}  // namespace

FlipResult FlipFromPipe(std::FILE* input, const char* outputPath, FlipDirection direction, FlipMethod method,
                        const FlipOptions& options) noexcept {
    return Shielded([&] {
        const OutputTarget target = TargetOf(outputPath, options);
        // A target that ends the flip before it starts answers before any byte is read from the
        // pipe.
        if (auto kept = KeptBeforeStart(target)) return *kept;
        StagedPipe staged = Stage(input, method, options);
        // No copy means staging failed or refused the input, and its failure already carries the
        // bytes read.
        if (!staged.copy) return staged.failure;
        // A null path together with the staged copy makes the flip read the copy as its input.
        FlipResult result = FlipWith(method, FlipInput{nullptr, std::move(staged.copy)}, target, direction, options);
        return WithInputBytes(std::move(result), staged);
    });
}

FlipResult FlipToDescriptor(const char* inputPath, int outputDescriptor, FlipDirection direction, FlipMethod method,
                            const FlipOptions& options) noexcept {
    return Shielded([&] {
        return FlipIntoDescriptor(outputDescriptor, options, [&](const OutputTarget& target) {
            return FlipWith(method, FlipInput{inputPath, {}}, target, direction, options);
        });
    });
}

FlipResult FlipPipeToDescriptor(std::FILE* input, int outputDescriptor, FlipDirection direction, FlipMethod method,
                                const FlipOptions& options) noexcept {
    return Shielded([&] {
        // The pipe is staged before FlipIntoDescriptor is called, so a refused or failed read
        // returns without reaching the descriptor.
        StagedPipe staged = Stage(input, method, options);
        if (!staged.copy) return staged.failure;
        FlipResult result = FlipIntoDescriptor(outputDescriptor, options, [&](const OutputTarget& target) {
            return FlipWith(method, FlipInput{nullptr, std::move(staged.copy)}, target, direction, options);
        });
        return WithInputBytes(std::move(result), staged);
    });
}

}  // namespace corvane
