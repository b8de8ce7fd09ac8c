// The exact flip of a file: the bytes before the pixels as they stand, the pixel array mirrored,
// the bytes after it as they stand; written and committed as every flip of a file is.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include <corvane/exact_flip.h>
#include <corvane/pixel_limit.h>

#include "block_copy.h"
#include "byte_io.h"
#include "exact_head.h"
#include "exact_results.h"
#include "exact_rows.h"
#include "file_handle.h"
#include "flip_admission.h"
#include "flip_output.h"
#include "flip_results.h"
#include "input_watch.h"
#include "pipe_staging.h"
#include "rle_admission.h"
#include "rle_mirror.h"
#include "run_length_head.h"
#include "stream.h"
#include "targeted_flips.h"

namespace corvane {

namespace {

// No BMP file holds such a picture: the input's fault, not the output's.
FlipResult Oversize(const ExactLayout& layout, std::uint64_t outputLength) {
    return RefusedExactly(layout, LayoutRefusal::MirrorTooLarge, DescribeOversize(outputLength));
}

// Uncompressed rows are read and written a block at a time whatever the picture's size. A run-length
// mirror is not bounded by its stream (a short row mirrored starts with skips across the whole
// width), so its pixels count against every limit a flip knows.
std::uint64_t PixelCeiling(const ExactLayout& layout, const FlipOptions& options) {
    if (!layout.RunLength()) return options.maxPixels;
    return TighterLimit(TighterLimit(options.maxPixels, options.maxPixelsHeldWhole), PixelLimit());
}

// What the layout and the options refuse before a byte of the pixels is read: the layout itself, a
// picture above the pixel limit, an uncompressed pixel array that alone ends beyond what a BMP file
// holds (a run-length stream's mirror is measured once the stream was read).
FlipResult AdmitLayout(const ExactLayout& layout, const FlipOptions& options) {
    if (layout.systemError != 0) return ReadFailure(layout.systemError, ResultLayout(layout));
    if (!layout.refusal.empty()) return RefusedExactly(layout, LayoutRefusal::None, layout.refusal);
    const std::uint64_t pixels = static_cast<std::uint64_t>(layout.width) * StoredRows(layout);
    const std::uint64_t ceiling = PixelCeiling(layout, options);
    if (ceiling != 0 && pixels > ceiling) {
        return RefusedExactly(layout, LayoutRefusal::AbovePixelLimit,
                              DescribePixelLimit(ResultLayout(layout), ceiling));
    }
    const std::uint64_t pixelEnd = std::uint64_t{layout.pixelOffset} + layout.pixelBytes;
    if (!layout.RunLength() && pixelEnd > std::numeric_limits<std::uint32_t>::max()) return Oversize(layout, pixelEnd);
    FlipResult admitted;
    admitted.layout = ResultLayout(layout);
    admitted.missingRows = layout.missingRows;
    return admitted;
}

bool WriteZeros(std::uint64_t length, std::FILE* target) {
    const std::uint8_t zeros[256] = {};
    for (std::uint64_t done = 0; done < length;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, sizeof zeros));
        if (std::fwrite(zeros, 1, count, target) != count) return false;
        done += count;
    }
    return true;
}

class ExactFlip {
public:
    ExactFlip(const OutputTarget& target, FlipDirection flipDirection, const FlipOptions& flipOptions)
        : output(target), direction(flipDirection), options(flipOptions) {}

    std::uint64_t InputBytes() const { return bytesFromPipe > 0 ? bytesFromPipe : layout.fileLength; }

    FlipResult Flip(OpenedInput opened) {
        input = std::move(opened.file);
        // A pipe, a FIFO or a device gives its bytes once: they are copied into a scratch file first.
        if (GivesBytesOnce(input.get())) {
            StagedPipe staged = StagePipeExactly(input.get(), options);
            bytesFromPipe = staged.bytesRead;
            if (!staged.copy) return staged.failure;
            input = std::move(staged.copy);
        }
        source = input.get();
        watch = opened.watch;
        layout = ReadExactLayoutOf(source);
        if (std::optional<FlipResult> refusal = Admit()) return *refusal;
        outputTouched = true;
        return Answer(WriteOutput());
    }

    // The file the caller's stream holds, written to the caller's output in order: nothing to commit
    // or put back, and a row that cannot be read fails the input.
    FlipResult RunOnStream(std::FILE* stream, std::uint64_t streamLength, std::FILE* target) {
        source = callerStream = stream;
        layout = ReadExactLayoutAt(stream, streamLength);
        if (std::optional<FlipResult> refusal = Admit()) return *refusal;
        outputTouched = true;
        errno = 0;
        WayOutcome written = WriteMirror(target, false, WayOutcome::InputRefused);
        if (written == WayOutcome::Flipped && std::fflush(target) != 0) written = WayOutcome::OutputFailed;
        return Answer(written);
    }

    bool OutputTouched() const { return outputTouched; }

private:
    // What refuses the file before a byte is written: its layout, the options, and for run-length rows
    // the stream itself, read through once.
    std::optional<FlipResult> Admit() {
        if (FlipResult admission = AdmitLayout(layout, options); !admission) return admission;
        if (layout.RunLength()) {
            if (const std::optional<FlipResult> failure = ScanStream()) return *failure;
        }
        if (const std::optional<FlipResult> refusal = OptionsRefusal()) return *refusal;
        admitted.layout = ResultLayout(layout);
        admitted.missingRows = layout.missingRows;
        return std::nullopt;
    }

    // Reads a run-length stream through once, to check it and learn its own length and its mirror's.
    std::optional<FlipResult> ScanStream() {
        if (std::optional<FlipResult> failure = AdmitRleStream(source, layout, direction, rlePlan)) return failure;
        outputPixelBytes = rlePlan.outputStreamBytes;
        return std::nullopt;
    }

    // What the options refuse once the whole layout is known (a run-length stream read through).
    std::optional<FlipResult> OptionsRefusal() const {
        if (OutputLength() > std::numeric_limits<std::uint32_t>::max()) return Oversize(layout, OutputLength());
        if (options.refuseCutShort && layout.missingRows > 0) {
            return RefusedExactly(layout, LayoutRefusal::CutShort,
                                  DescribeMissingRows(layout.missingRows, ResultLayout(layout).height));
        }
        return std::nullopt;
    }

    std::uint64_t PixelEnd() const { return std::uint64_t{layout.pixelOffset} + layout.pixelBytes; }

    // The bytes after the pixel array, which the output keeps.
    std::uint64_t TrailingBytes() const { return layout.fileLength - std::min(layout.fileLength, PixelEnd()); }

    // The head, the mirrored pixels (rows missing from a file cut short written in full) and what
    // followed them.
    std::uint64_t OutputLength() const {
        return layout.pixelOffset + (layout.RunLength() ? outputPixelBytes : layout.pixelBytes) + TrailingBytes();
    }

    WayOutcome WriteOutput() {
        errno = 0;
        if (output.NamesNothing()) {
            errno = ENOENT;
            return WayOutcome::OutputFailed;
        }
        OutputPlan plan;
        auto replacement = BeginOutput(input.get(), layout.fileLength, output, watch, plan);
        copyError = plan.copyError;
        if (!replacement) return plan.failure;
        // Nothing is written yet: a file already changed, or no longer under its name, is left alone.
        if (!watch.Unchanged()) return WayOutcome::InputChanged;
        if (plan.staged.copy) source = plan.staged.copy.get();
        if (!replacement->ReserveLength(OutputLength())) return WayOutcome::OutputFailed;
        // A byte that cannot be read fails the input, unless bytes already went to an output written
        // directly: they cannot be taken back, and the save has failed.
        const WayOutcome readFailure =
            replacement->WritesDirectly() ? WayOutcome::OutputFailed : WayOutcome::InputRefused;
        const WayOutcome written = WriteMirror(replacement->Stream(), !replacement->WritesDirectly(), readFailure);
        return Settle(written, input, *replacement, plan, layout.fileLength, watch);
    }

    // `gatheredWrites`: a regular target whose rows may be written at their offsets.
    WayOutcome WriteMirror(std::FILE* target, bool gatheredWrites, WayOutcome readFailure) {
        bool readFailed = false;
        if (!WriteHead(target, readFailed)) return readFailed ? readFailure : WayOutcome::OutputFailed;
        const WayOutcome pixels =
            layout.RunLength() ? WriteStream(target, readFailure) : WriteRows(target, gatheredWrites, readFailure);
        if (pixels != WayOutcome::Flipped) return pixels;
        if (!CopyBytes(source, PixelEnd(), TrailingBytes(), target, readFailed))
            return readFailed ? readFailure : WayOutcome::OutputFailed;
        return WayOutcome::Flipped;
    }

    // The bytes before the pixels, a run-length file's lengths set anew. A file that ends before its
    // pixels has its missing bytes written as zero bytes, as its rows.
    bool WriteHead(std::FILE* target, bool& readFailed) {
        const std::uint64_t available = std::min<std::uint64_t>(layout.pixelOffset, layout.fileLength);
        std::uint8_t head[kExactHeadBytes];
        const auto rewritten =
            static_cast<std::size_t>(layout.RunLength() ? std::min<std::uint64_t>(available, kExactHeadBytes) : 0);
        if (rewritten > 0) {
            if (!SeekTo(source, 0) || ReadAvailable(head, rewritten, source) != rewritten) return !(readFailed = true);
            SetRunLengthLengths(head, rewritten, layout, layout.pixelBytes, outputPixelBytes, OutputLength());
            if (std::fwrite(head, 1, rewritten, target) != rewritten) return false;
        }
        return CopyBytes(source, rewritten, available - rewritten, target, readFailed) &&
               WriteZeros(layout.pixelOffset - available, target);
    }

    WayOutcome WriteRows(std::FILE* target, bool gatheredWrites, WayOutcome readFailure) const {
        const std::uint64_t rows = StoredRows(layout);
        const ExactPixelArray array{layout.pixelOffset,
                                    layout.rowBytes,
                                    rows,
                                    rows - layout.missingRows,
                                    static_cast<std::uint64_t>(layout.width),
                                    layout.bitDepth};
        return WriteExactRows(source, array, direction, target, gatheredWrites, readFailure);
    }

    // A stream that no longer decodes as it did is the input's fault, as a failed read is.
    WayOutcome WriteStream(std::FILE* target, WayOutcome readFailure) const {
        if (WriteMirroredRleStream(source, rlePlan, target)) return WayOutcome::Flipped;
        return std::ferror(target) ? WayOutcome::OutputFailed : readFailure;
    }

    FlipResult Answer(WayOutcome outcome) const {
        if (outcome == WayOutcome::Flipped) return admitted;
        // Only a file flipped onto itself declines: written in place, it had to be read from a copy,
        // and none could be made (the system's reason), or memory was short.
        if (outcome == WayOutcome::Declined)
            return NoCopyForInPlace(copyError != 0 ? copyError : ErrorOr(ENOMEM), admitted.layout);
        if (outcome == WayOutcome::InputChanged || outcome == WayOutcome::ChangedAfterWrites)
            return WatchedInputFailed(admitted, watch.StatusError(), outcome == WayOutcome::ChangedAfterWrites);
        const FlipOutcome failed =
            outcome == WayOutcome::InputRefused ? FlipOutcome::InputRefused : FlipOutcome::OutputFailed;
        // A read that came up short without an error: the file ended earlier than it did.
        const int errorNumber = errno != 0 ? errno : (outcome == WayOutcome::InputRefused ? EIO : 0);
        FlipResult result = errorNumber != 0 ? SystemFailure(failed, errorNumber, admitted.layout) : FlipResult{};
        result.outcome = failed;
        std::FILE* const original = input ? input.get() : callerStream;  // never the staged copy
        result.inputReadFailed = original != nullptr && std::ferror(original);
        result.layout = admitted.layout;
        result.missingRows = admitted.missingRows;
        return result;
    }

    OutputTarget output;
    FlipDirection direction;
    const FlipOptions& options;
    FileHandle input;
    std::FILE* callerStream = nullptr;
    std::FILE* source = nullptr;  // where the bytes are read: the input, its staged copy or the caller's stream
    InputWatch watch;
    ExactLayout layout;
    RleMirrorPlan rlePlan;
    std::uint64_t outputPixelBytes = 0;  // a run-length stream's mirror
    int copyError = 0;                   // why no copy of a file flipped onto itself could be made
    std::uint64_t bytesFromPipe = 0;
    FlipResult admitted;
    bool outputTouched = false;
};

}  // namespace

FlipResult AdmitToFlipExactly(const ExactLayout& layout, const FlipOptions& options) noexcept {
    return Shielded([&] { return AdmitLayout(layout, options); });
}

FlipResult FlipFileExactly(const char* inputPath, const char* outputPath, FlipDirection direction,
                           const FlipOptions& options) noexcept {
    return FlipExactlyInto(FlipInput{inputPath, {}}, TargetOf(outputPath, options), direction, options);
}

FlipResult FlipExactlyInto(FlipInput input, const OutputTarget& target, FlipDirection direction,
                           const FlipOptions& options) noexcept {
    ExactFlip flip(target, direction, options);
    return Shielded([&] { return RunFlip(flip, std::move(input), target); }, [&] { return flip.OutputTouched(); });
}

FlipResult FlipStreamExactly(std::FILE* input, std::uint64_t inputLength, std::FILE* output, FlipDirection direction,
                             const FlipOptions& options) noexcept {
    ExactFlip flip(OutputTarget(nullptr), direction, options);
    return Shielded([&] { return flip.RunOnStream(input, inputLength, output); }, [&] { return flip.OutputTouched(); });
}

}  // namespace corvane
