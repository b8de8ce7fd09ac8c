// The flips of files read from pipes or written to descriptors: a pipe's file is copied first,
// within what its headers say, then flipped from the copy as a regular file is.
#include <cerrno>

#include <corvane/pipe_flip.h>

#include "descriptor_output.h"
#include "exact_head.h"
#include "flip_results.h"
#include "output_target.h"
#include "pipe_staging.h"
#include "targeted_flips.h"

namespace corvane {

namespace {

FlipResult FlipWith(FlipMethod method, FlipInput input, const OutputTarget& target, FlipDirection direction,
                    const FlipOptions& options) {
    return method == FlipMethod::Exact ? FlipExactlyInto(std::move(input), target, direction, options)
                                       : FlipInto(std::move(input), target, direction, options);
}

StagedPipe Stage(std::FILE* input, FlipMethod method, const FlipOptions& options, std::uint64_t* bytesRead) {
    StagedPipe staged =
        method == FlipMethod::Exact ? StagePipeExactly(input, options) : StagePipeForResaving(input, options);
    if (bytesRead != nullptr) *bytesRead = staged.bytesRead;
    return staged;
}

}  // namespace

FlipResult FlipFromPipe(std::FILE* input, const char* outputPath, FlipDirection direction, FlipMethod method,
                        const FlipOptions& options, std::uint64_t* bytesRead) noexcept {
    return Shielded([&] {
        const OutputTarget target = TargetOf(outputPath, options);
        if (auto kept = KeptBeforeStart(target)) return *kept;
        StagedPipe staged = Stage(input, method, options, bytesRead);
        if (!staged.copy) return staged.failure;
        return FlipWith(method, FlipInput{nullptr, std::move(staged.copy)}, target, direction, options);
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
                                const FlipOptions& options, std::uint64_t* bytesRead) noexcept {
    return Shielded([&] {
        StagedPipe staged = Stage(input, method, options, bytesRead);
        if (!staged.copy) return staged.failure;
        return FlipIntoDescriptor(outputDescriptor, options, [&](const OutputTarget& target) {
            return FlipWith(method, FlipInput{nullptr, std::move(staged.copy)}, target, direction, options);
        });
    });
}

PipeHead ReadPipeHead(std::FILE* input) noexcept {
    PipeHead head;
    try {
        StagedPipe staged = StagePipeHead(input);
        if (!staged.copy) {
            head.failure = staged.failure;
            return head;
        }
        head.check = CheckStream(staged.copy.get());
        head.layout = ReadExactLayoutAt(staged.copy.get(), staged.bytesRead);
    } catch (...) {
        head.failure.outcome = FlipOutcome::InputRefused;  // no memory for the words
        head.failure.systemError = ENOMEM;
    }
    return head;
}

}  // namespace corvane
