#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// Consecutive stored rows in one buffer. Files store rows bottom-up, so the first stored row is
// image row `firstRow` and each further one lies one row higher in the picture.
struct StoredRowBlock {
    std::size_t rowBytes;  // the stored row size, padding included
    int firstRow;
    int rowCount;
};

// How many stored rows one block holds: large enough that each column's pixels of a block are
// written in one run, small enough to stay in the cache.
inline int RowsPerBlock(std::size_t rowBytes, int height) {
    constexpr std::size_t kBlockBytes = 1u << 20;
    constexpr std::size_t kMostRows = 128;
    std::size_t rows = rowBytes == 0 ? 1 : kBlockBytes / rowBytes;
    if (rows > kMostRows) rows = kMostRows;
    if (rows < 1) rows = 1;
    if (rows > static_cast<std::size_t>(height)) rows = static_cast<std::size_t>(height);
    return static_cast<int>(rows);
}

}  // namespace corvane
