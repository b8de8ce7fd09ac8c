#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "grid_columns.h"

namespace corvane {

// Consecutive stored rows in one buffer. Files store rows bottom-up, so the first stored row is
// image row `firstRow` and each further one lies one row higher in the picture. Rows lie
// `rowStride` bytes apart in the buffer.
struct StoredRowBlock {
    std::size_t rowStride;
    int firstRow;
    int rowCount;
};

// A buffer for blocks of stored rows. Each column's pixels of a block are then read or written in
// one run of the grid. Rows are kept a little more than a stored row apart, so that rows whose
// size is a multiple of the page size do not all compete for the same cache sets.
class RowBlockBuffer {
public:
    RowBlockBuffer(std::size_t rowBytes, int height);
    bool Allocated() const { return bytes != nullptr; }
    int RowsPerBlock() const { return rowsPerBlock; }
    std::uint8_t* Bytes() const { return bytes.get(); }
    // The `stored`-th row of the buffer.
    const std::uint8_t* Row(int stored) const { return bytes.get() + static_cast<std::size_t>(stored) * rowStride; }
    StoredRowBlock Block(int firstRow, int rowCount) const { return StoredRowBlock{rowStride, firstRow, rowCount}; }

    // Reads up to `rowCount` stored rows; answers how many arrived whole and, in `partialBytes`,
    // how many bytes of the next row arrived.
    int ReadRows(std::FILE* file, int rowCount, std::size_t& partialBytes);
    // Writes `rowCount` stored rows; false when a write fails.
    bool WriteRows(std::FILE* file, int rowCount) const;

private:
    std::size_t rowBytes;
    std::size_t rowStride;
    int rowsPerBlock;
    std::unique_ptr<std::uint8_t[]> bytes;
};

class NearestIndexMemo;
struct SixteenBitDecoder;

// How a 24-bit decode treats alpha: a grid being loaded is not set yet and gets alpha 0, as a new
// grid has it; the public row member keeps the alpha a pixel already has.
enum class TrueColorAlpha { SetToZero, Kept };

// Decodes a block of stored rows at `depth` into the grid: indices through its colour table,
// 16-bit words through `decoder`.
void DecodeRowBlock(const GridColumns& grid, int depth, const std::uint8_t* bytes, const StoredRowBlock& block,
                    const SixteenBitDecoder& decoder, TrueColorAlpha alpha);

// Encodes a block of the grid's rows at `depth`; indices of the nearest table colour through
// `memo`, or searched afresh for each pixel when `memo` is null. Only bytes that carry pixels are
// written: padding keeps what the buffer held.
void EncodeRowBlock(const ConstGridColumns& grid, int depth, std::uint8_t* bytes, const StoredRowBlock& block,
                    NearestIndexMemo* memo);

}  // namespace corvane
