// The flip of a file: open the input once, read its head once, admit it, then let the stored way
// take it, or the pixel grid where that way declines.
#include <cerrno>

#include <corvane/flip.h>

#include "bmp_layout.h"
#include "file_handle.h"
#include "file_head.h"
#include "flip_admission.h"
#include "flip_results.h"
#include "grid_flip.h"
#include "input_watch.h"
#include "output_target.h"
#include "pipe_copy.h"
#include "scratch_file.h"
#include "stored_flip.h"
#include "stream.h"
#include "targeted_flips.h"
#include "way_outcome.h"

namespace corvane {

namespace {

// Why a way failed. A read that failed gives the input's error; a picture the grid could not be
// allocated for, the memory it needed; a write, the error it left.
FlipResult WayFailure(WayOutcome outcome, std::FILE* input, int errorNumber, const FlipResult& admitted) {
    if (outcome == WayOutcome::InputRefused && (input == nullptr || !std::ferror(input)))
        return NoMemoryForGrid(admitted);
    const FlipOutcome failed =
        outcome == WayOutcome::InputRefused ? FlipOutcome::InputRefused : FlipOutcome::OutputFailed;
    FlipResult result = errorNumber != 0 ? SystemFailure(failed, errorNumber, admitted.layout) : FlipResult{};
    result.outcome = failed;
    result.inputReadFailed = input != nullptr && std::ferror(input);
    result.layout = admitted.layout;
    result.missingRows = admitted.missingRows;
    return result;
}

class InputFlip {
public:
    InputFlip(const OutputTarget& target, FlipDirection flipDirection, const FlipOptions& flipOptions)
        : output(target), direction(flipDirection), options(flipOptions) {}

    bool OutputTouched() const { return outputTouched; }

    std::uint64_t InputBytes() const { return bytesFromPipe > 0 ? bytesFromPipe : fileLength.value_or(0); }

    FlipResult Flip(OpenedInput opened) {
        input = std::move(opened.file);
        watch = opened.watch;
        if (GivesBytesOnce(input.get())) {
            if (std::optional<FlipResult> refused = CopyFromPipe()) return *refused;
        }
        fileLength = RegularFileLength(input.get());
        // A regular file's whole head is read for the stored way; a stream's headers alone, which the
        // grid goes on from.
        errno = 0;
        const HeadReading reading =
            fileLength ? ReadFileHead(input.get(), *fileLength, head) : ReadHeadersOnly(input.get(), head);
        const StoredHeaders& headers = head.headers;
        if (headers.readFailed) return ReadFailure(ErrorOr(EIO), headers.layout);
        if (!headers.layout.Accepted()) return HeadersRefused(headers.layout);
        const std::uint64_t missingRows = MissingRows(headers.layout, fileLength);
        FlipResult admitted = Admit(headers.layout, missingRows, options, !fileLength);
        if (!admitted) return admitted;
        if (reading == HeadReading::ReadFailed) return ReadFailure(ErrorOr(EIO), headers.layout);
        WayOutcome outcome = WayOutcome::Declined;
        outputTouched = true;
        if (fileLength && reading == HeadReading::Read) {
            outcome = FlipStoredRows(input, head, *fileLength, output, direction, watch);
        }
        if (outcome == WayOutcome::Declined) {
            admitted = Admit(headers.layout, missingRows, options, true);
            if (!admitted) return admitted;
            outcome = FlipWholePicture();
        }
        if (outcome == WayOutcome::Flipped) return admitted;
        if (outcome == WayOutcome::InputChanged || outcome == WayOutcome::ChangedAfterWrites)
            return WatchedInputFailed(admitted, watch.StatusError(), outcome == WayOutcome::ChangedAfterWrites);
        return WayFailure(outcome, input.get(), errno, admitted);
    }

    // A pipe, a FIFO or a device gives its bytes once: they are copied into a scratch file first,
    // which the stored way then reads a block of rows at a time. Where no scratch file can be had,
    // the picture goes through the grid, held whole.
    std::optional<FlipResult> CopyFromPipe() {
        errno = 0;
        FileHandle scratch = CreateScratchFile();
        if (!scratch) return std::nullopt;
        StagedPipe staged = StagePipeForResaving(input.get(), options, std::move(scratch));
        bytesFromPipe = staged.bytesRead;
        if (!staged.copy) return staged.failure;
        input = std::move(staged.copy);
        return std::nullopt;
    }

    static HeadReading ReadHeadersOnly(std::FILE* file, FileHead& fileHead) {
        fileHead.headers = ReadStoredHeaders(file);
        return fileHead.headers.layout.Accepted() ? HeadReading::Read : HeadReading::Refused;
    }

    // The grid goes on from the end of the 54 header bytes, where a stream's headers left it.
    WayOutcome FlipWholePicture() {
        errno = 0;
        if (fileLength && !SeekTo(input.get(), kHeadersBytes)) return WayOutcome::InputRefused;
        return FlipThroughGrid(input, head.headers, output, direction, watch);
    }

    OutputTarget output;
    FlipDirection direction;
    const FlipOptions& options;
    FileHandle input;
    InputWatch watch;
    std::optional<std::uint64_t> fileLength;
    FileHead head;
    std::uint64_t bytesFromPipe = 0;
    bool outputTouched = false;
};

}  // namespace

FlipResult FlipFile(const char* inputPath, const char* outputPath, FlipDirection direction,
                    const FlipOptions& options) noexcept {
    return FlipInto(FlipInput{inputPath, {}}, TargetOf(outputPath, options), direction, options);
}

FlipResult FlipInto(FlipInput input, const OutputTarget& target, FlipDirection direction,
                    const FlipOptions& options) noexcept {
    InputFlip flip(target, direction, options);
    return Shielded([&] { return RunFlip(flip, std::move(input), target); }, [&] { return flip.OutputTouched(); });
}

}  // namespace corvane
