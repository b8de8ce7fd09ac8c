#include "stored_flip.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <corvane/file_check.h>

#include "bmp_layout.h"
#include "byte_io.h"
#include "file_head.h"
#include "flip_output.h"
#include "input_watch.h"
#include "piece_flipper.h"
#include "row_blocks.h"
#include "row_flipper.h"
#include "sixteen_bit_pixels.h"
#include "stored_row_copy.h"
#include "stored_row_reader.h"
#include "stored_rows.h"
#include "stream.h"
#include "way_outcome.h"

namespace corvane {

WayOutcome FlipStoredRows(FileHandle& inputFile, const FileHead& head, std::uint64_t fileLength,
                          const OutputTarget& output, FlipDirection direction, const InputWatch& watch,
                          const StoredFlipOptions& options) {
    std::FILE* input = inputFile.get();
    const StoredLayout& layout = head.headers.layout;
    StoredRowReader reader(input, layout, fileLength, options.blockIo);
    if (!reader.ReadRepeatedWord()) return WayOutcome::InputRefused;
    if (output.NamesNothing()) return WayOutcome::OutputFailed;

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
        rowFlipper.emplace(reader, layout, *converter, direction, blockBytes, options.blockIo);
        if (!rowFlipper->Allocated()) return WayOutcome::Declined;
    }
    OutputPlan plan;
    auto replacement = BeginOutput(input, fileLength, output, watch, plan);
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
    const bool copied =
        options.gatheredCopy && !inPieces && direction == FlipDirection::TopToBottom &&
        !replacement->WritesDirectly() && converter->WritesRowsUnchanged() && layout.complete &&
        CopyRowsTopFirst(source, {layout.pixelOffset, layout.rowBytes, layout.height}, target, rowsOffset);
    const WayOutcome result =
        copied     ? WayOutcome::Flipped
        : inPieces ? pieceFlipper->WriteRows(target, readFailure)
                   : rowFlipper->WriteRows(target, rowsOffset, !replacement->WritesDirectly(), readFailure);
    return Settle(result, inputFile, *replacement, plan, fileLength, watch);
}

}  // namespace corvane
