#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include <corvane/file_check.h>
#include <corvane/flip.h>

#include "stored_row_reader.h"
#include "stored_rows.h"
#include "way_outcome.h"

namespace corvane {

// Blocks of stored rows, read from anywhere in the file. The buffer has a few bytes of room after
// its last row, which the row converter may read past a row's last pixel.
class RowSource {
public:
    RowSource(StoredRowReader& rowReader, const StoredLayout& fileLayout, int rowsPerBlock);
    bool Allocated() const { return bytes != nullptr; }
    // Reads `rowCount` stored rows from stored row `firstRow` (0 is the bottom row) on.
    bool Read(int firstRow, int rowCount) { return reader.ReadRows(firstRow, rowCount, bytes.get()); }
    const std::uint8_t* Row(int index) const { return bytes.get() + BlockBytes(layout, index); }

    static std::size_t BlockBytes(const StoredLayout& fileLayout, int rowCount) {
        return static_cast<std::size_t>(fileLayout.rowBytes) * static_cast<std::size_t>(rowCount);
    }

private:
    StoredRowReader& reader;
    const StoredLayout& layout;
    std::unique_ptr<std::uint8_t[]> bytes;
};

// Writes the output's stored rows, a block of whole rows at a time, for rows that fit a block.
// Answers `readFailure` when a row cannot be read, OutputFailed when a write fails.
class RowFlipper {
public:
    RowFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
               FlipDirection direction, std::uint64_t blockBytes, BlockIo blockIo = BlockIo::Positioned);

    bool Allocated() const { return colorRows.Allocated() && output && (alphaRows.Allocated() || !KeepsAlphaApart()); }

    // `rowsOffset` is where the rows start in the output; a target that can seek (a fresh file)
    // lets a 32-bit vertical flip read each row once, and takes blocks at their offsets.
    WayOutcome WriteRows(std::FILE* target, std::uint64_t rowsOffset, bool targetCanSeek, WayOutcome readFailure);

private:
    // At 32 bits a vertical flip moves the colours while each position keeps its own alpha byte, so
    // each output row needs two input rows.
    bool KeepsAlphaApart() const { return vertical && layout.bitDepth == 32; }

    bool ReadInOrder(int firstRow, int count);
    WayOutcome WriteMirroredPairs(std::FILE* target, std::uint64_t rowsOffset, WayOutcome readFailure);
    bool WriteBlock(std::FILE* target, int count);
    bool WriteBlockAt(std::FILE* target, std::uint64_t rowsOffset, int firstRow, int count);
    std::uint8_t* OutputRow(int index) { return output.get() + RowSource::BlockBytes(layout, index); }

    StoredRowReader& reader;
    const StoredLayout& layout;
    StoredRowConverter& converter;
    bool vertical;
    bool mirrored;
    BlockIo way;
    int rowsPerBlock;
    RowSource colorRows;  // the rows whose colours an output block takes; a pair's bottom block
    RowSource alphaRows;  // at 32 bits, vertically, the rows whose alpha bytes it keeps; a pair's top block
    std::unique_ptr<std::uint8_t[]> output;
};

}  // namespace corvane
