#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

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

// A stream buffer large enough that row-sized reads and writes do not each reach the system.
void UseLargeStreamBuffer(std::FILE* file);

}  // namespace corvane
