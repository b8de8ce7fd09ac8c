#include "row_flipper.h"

#include <algorithm>

#include "allocation.h"
#include "positioned_io.h"
#include "stream.h"

namespace corvane {

RowSource::RowSource(StoredRowReader& rowReader, const StoredLayout& fileLayout, int rowsPerBlock)
    : reader(rowReader),
      layout(fileLayout),
      bytes(rowsPerBlock > 0 ? TryAllocateArray<std::uint8_t>(BlockBytes(fileLayout, rowsPerBlock) + 4) : nullptr) {}

RowFlipper::RowFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
                       FlipDirection direction, std::uint64_t blockBytes, BlockIo blockIo)
    : reader(rowReader),
      layout(fileLayout),
      converter(rowConverter),
      vertical(direction == FlipDirection::TopToBottom || direction == FlipDirection::Both),
      mirrored(direction == FlipDirection::LeftToRight || direction == FlipDirection::Both),
      way(blockIo),
      rowsPerBlock(static_cast<int>(std::clamp<std::uint64_t>(blockBytes / fileLayout.rowBytes, 1,
                                                              static_cast<std::uint64_t>(fileLayout.height)))),
      colorRows(rowReader, fileLayout, rowsPerBlock),
      alphaRows(rowReader, fileLayout, KeepsAlphaApart() ? rowsPerBlock : 0),
      output(TryAllocateArray<std::uint8_t>(RowSource::BlockBytes(fileLayout, rowsPerBlock))) {}

WayOutcome RowFlipper::WriteRows(std::FILE* target, std::uint64_t rowsOffset, bool targetCanSeek,
                                 WayOutcome readFailure) {
    if (KeepsAlphaApart() && targetCanSeek) return WriteMirroredPairs(target, rowsOffset, readFailure);
    // A file written directly takes its blocks through the stream, as every other byte it is given.
    BlockWriter writer(target, targetCanSeek ? way : BlockIo::ThroughStream);
    for (int firstRow = 0; firstRow < layout.height; firstRow += rowsPerBlock) {
        const int count = std::min(rowsPerBlock, layout.height - firstRow);
        if (!ReadInOrder(firstRow, count)) return readFailure;
        for (int row = 0; row < count; ++row) {
            const int colorIndex = vertical ? count - 1 - row : row;
            const int colorRow = vertical ? layout.height - firstRow - count + colorIndex : firstRow + row;
            if (reader.IsWrittenWhite(colorRow)) {
                converter.ConvertWhite(OutputRow(row));
                continue;
            }
            const std::uint8_t* color = colorRows.Row(colorIndex);
            converter.Convert(color, KeepsAlphaApart() ? alphaRows.Row(row) : color, mirrored, OutputRow(row));
        }
        if (!writer.Write(output.get(), RowSource::BlockBytes(layout, count))) return WayOutcome::OutputFailed;
    }
    return writer.Finish() ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

// The block of output rows from `firstRow` on mirrors the block at the other end of the file;
// at 32 bits the block at the same place gives the alpha bytes.
bool RowFlipper::ReadInOrder(int firstRow, int count) {
    if (!vertical) return colorRows.Read(firstRow, count);
    return colorRows.Read(layout.height - firstRow - count, count) &&
           (!KeepsAlphaApart() || alphaRows.Read(firstRow, count));
}

// Output rows r and height - 1 - r are made of the same two input rows: a block from the bottom
// and its mirror block from the top are read once and give both output blocks. In the middle the
// two blocks may share a row, which is then written twice, the same both times.
WayOutcome RowFlipper::WriteMirroredPairs(std::FILE* target, std::uint64_t rowsOffset, WayOutcome readFailure) {
    // Each block gives one output block its colours and the other its alpha bytes.
    RowSource& bottomBlock = colorRows;
    RowSource& topBlock = alphaRows;
    for (int bottom = 0; 2 * bottom < layout.height; bottom += rowsPerBlock) {
        const int count = std::min(rowsPerBlock, (layout.height - 2 * bottom + 1) / 2);
        const int top = layout.height - bottom - count;
        if (!bottomBlock.Read(bottom, count) || !topBlock.Read(top, count)) return readFailure;
        for (int row = 0; row < count; ++row)
            converter.Convert(topBlock.Row(count - 1 - row), bottomBlock.Row(row), mirrored, OutputRow(row));
        if (!WriteBlockAt(target, rowsOffset, bottom, count)) return WayOutcome::OutputFailed;
        for (int row = 0; row < count; ++row)
            converter.Convert(bottomBlock.Row(count - 1 - row), topBlock.Row(row), mirrored, OutputRow(row));
        if (!WriteBlockAt(target, rowsOffset, top, count)) return WayOutcome::OutputFailed;
    }
    return WayOutcome::Flipped;
}

bool RowFlipper::WriteBlock(std::FILE* target, int count) {
    const std::size_t length = RowSource::BlockBytes(layout, count);
    return std::fwrite(output.get(), 1, length, target) == length;
}
bool RowFlipper::WriteBlockAt(std::FILE* target, std::uint64_t rowsOffset, int firstRow, int count) {
    return SeekTo(target, rowsOffset + layout.rowBytes * static_cast<std::uint64_t>(firstRow)) &&
           WriteBlock(target, count);
}

}  // namespace corvane
