#include "stored_flip.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <corvane/file_check.h>

#include "bmp_layout.h"
#include "byte_io.h"
#include "errno_kept.h"
#include "file_head.h"
#include "file_identity.h"
#include "file_replacement.h"
#include "input_watch.h"
#include "piece_flipper.h"
#include "row_blocks.h"
#include "row_flipper.h"
#include "sixteen_bit_pixels.h"
#include "staged_input.h"
#include "stored_row_copy.h"
#include "stored_row_reader.h"
#include "stored_rows.h"
#include "stream.h"
#include "way_outcome.h"

namespace corvane {

namespace {

// Where the output's rows come from, and why the output could not be begun.
struct OutputPlan {
    StagedInput staged;                             // the input's copy, when the output is the input written in place
    WayOutcome failure = WayOutcome::OutputFailed;  // why there is no replacement
};

// The input is read while the output is written, so an output that is the input itself and could
// only be written in place is first copied whole to a scratch file, which the rows are then read
// from. Its rows were all read then: a change of the input since it was opened is found at once,
// before the input's first byte is overwritten. Declined where no copy can be made.
WayOutcome StageInputWritten(std::FILE* input, std::uint64_t fileLength, const InputWatch& watch, OutputPlan& plan) {
    plan.staged = StageInput(input, fileLength);
    if (!watch.Unchanged()) return WayOutcome::InputChanged;
    if (plan.staged.readFailed) return WayOutcome::InputRefused;
    return plan.staged.copy ? WayOutcome::Flipped : WayOutcome::Declined;
}

// The output's replacement. A regular output is written in place only when it is not the input,
// or from a copy of the input.
std::optional<FileReplacement> BeginOutput(std::FILE* input, std::uint64_t fileLength, const char* outputPath,
                                           const InputWatch& watch, OutputPlan& plan) {
    bool inPlaceDeclined = false;
    auto replacement =
        FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::OnlyNonRegularTargets, &inPlaceDeclined);
    if (replacement || !inPlaceDeclined) return replacement;
    if (MayBeTheSameFile(input, outputPath)) {
        const WayOutcome staging = StageInputWritten(input, fileLength, watch, plan);
        if (staging != WayOutcome::Flipped) {
            plan.failure = staging;
            plan.staged = {};
            return std::nullopt;
        }
    }
    return FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::Allowed);
}

// Ends the flip once the rows were written, or failed. A file cut short under the flip fails its
// reads: that is told as the change it is. A file flipped onto itself that fails midway, up to its
// last write, gets its own bytes back from its copy. Any other output is committed once the input
// is found unchanged (a staged input was checked when it was copied; it has been overwritten since).
WayOutcome Settle(WayOutcome written, FileHandle& inputFile, FileReplacement& replacement, const OutputPlan& plan,
                  std::uint64_t fileLength, const InputWatch& watch) {
    if (written == WayOutcome::InputRefused && !watch.Unchanged()) return WayOutcome::InputChanged;
    std::FILE* target = replacement.Stream();
    const bool failed = written != WayOutcome::Flipped || (plan.staged.copy && std::fflush(target) != 0);
    if (failed && plan.staged.copy) {
        const ErrnoKept cause;
        PutBack(plan.staged, target, fileLength);
    }
    if (failed) return written != WayOutcome::Flipped ? written : WayOutcome::OutputFailed;
    const WayOutcome settled =
        plan.staged.copy ? WayOutcome::Flipped : watch.BeforeCommit(replacement.WritesDirectly());
    if (settled != WayOutcome::Flipped) return settled;
    inputFile.reset();
    return replacement.Commit() ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

}  // namespace

WayOutcome FlipStoredRows(FileHandle& inputFile, const FileHead& head, std::uint64_t fileLength, const char* outputPath,
                          FlipDirection direction, const InputWatch& watch, const StoredFlipOptions& options) {
    std::FILE* input = inputFile.get();
    const StoredLayout& layout = head.headers.layout;
    StoredRowReader reader(input, layout, fileLength);
    if (!reader.ReadRepeatedWord()) return WayOutcome::InputRefused;
    if (NamesNoFile(outputPath)) return WayOutcome::OutputFailed;

    const std::uint64_t blockBytes = std::max<std::uint64_t>(options.blockBytes, 1);
    const bool inPieces = layout.rowBytes > blockBytes;
    const std::size_t piecePixels = PiecePixels(layout, blockBytes);
    auto converter = StoredRowConverter::Create(layout, head.palette, head.masks, piecePixels);
    if (!converter) return WayOutcome::Declined;
    std::optional<RowFlipper> rowFlipper;
    std::optional<PieceFlipper> pieceFlipper;
    if (inPieces) {
        pieceFlipper.emplace(reader, layout, *converter, direction, piecePixels);
        if (!pieceFlipper->Allocated()) return WayOutcome::Declined;
    } else {
        rowFlipper.emplace(reader, layout, *converter, direction, blockBytes);
        if (!rowFlipper->Allocated()) return WayOutcome::Declined;
    }
    OutputPlan plan;
    auto replacement = BeginOutput(input, fileLength, outputPath, watch, plan);
    if (!replacement) return plan.failure;
    // Nothing is written yet: a file already changed, or no longer under its name, is left alone.
    if (!watch.Unchanged()) return WayOutcome::InputChanged;
    std::FILE* source = plan.staged.copy ? plan.staged.copy.get() : input;
    reader.ReadFrom(source);

    const std::uint64_t rowsOffset = kHeadersBytes + WrittenTableBytes(layout.bitDepth);
    // The flip admitted only a picture whose whole output fits the 32-bit size fields.
    const std::uint64_t outputLength = WrittenFileBytes(layout.width, layout.height, layout.bitDepth).value_or(0);
    std::uint8_t headers[kHeadersBytes];
    const BmpInfoHeader& infoHeader = head.headers.infoHeader;
    if (!StoreWrittenHeaders(layout.width, layout.height, layout.bitDepth, infoHeader.biXPelsPerMeter,
                             infoHeader.biYPelsPerMeter, headers)) {
        return WayOutcome::OutputFailed;
    }
    // An existing file written in place gets room for all of it before its first byte changes.
    if (!replacement->ReserveLength(outputLength)) return WayOutcome::OutputFailed;
    // A row that cannot be read fails the input, unless bytes already went to an output written
    // directly: they cannot be taken back, and the save has failed.
    const WayOutcome readFailure = replacement->WritesDirectly() ? WayOutcome::OutputFailed : WayOutcome::InputRefused;
    std::FILE* target = replacement->Stream();
    if (!WriteFileHead(target, headers, layout.bitDepth, head.palette.Entries()))
        return Settle(WayOutcome::OutputFailed, inputFile, *replacement, plan, fileLength, watch);
    const bool copied = !inPieces && direction == FlipDirection::TopToBottom && !replacement->WritesDirectly() &&
                        converter->WritesRowsUnchanged() && CopyRowsTopFirst(source, layout, target, rowsOffset);
    const WayOutcome result =
        copied     ? WayOutcome::Flipped
        : inPieces ? pieceFlipper->WriteRows(target, readFailure)
                   : rowFlipper->WriteRows(target, rowsOffset, !replacement->WritesDirectly(), readFailure);
    return Settle(result, inputFile, *replacement, plan, fileLength, watch);
}

}  // namespace corvane
