#pragma once

#include <cstdint>
#include <cstdio>

namespace corvane {

// Rows as a file stores them: `count` rows of `rowBytes` bytes each, the first at `offset`.
struct StoredRowSpan {
    std::uint64_t offset = 0;
    std::uint64_t rowBytes = 0;
    std::int32_t count = 0;
};

// Writes a complete file's stored rows into `target` top row first, as a vertical flip of rows that
// need no conversion writes them: a block of rows read with one read at its offset, then written
// with one gathered write whose pieces take the rows in reverse order.
// `target` is a regular file written from its start, whose headers went out through the stream;
// its rows start at `rowsOffset`. True with the stream at the end of the rows; false with the
// stream at the start of the rows where the files cannot be read or written so (not Linux, not
// regular files, a row longer than a block, no memory for the block, the input cut short, a failed
// read or write): the rows are then to be written as usual, which also finds out what failed.
bool CopyRowsTopFirst(std::FILE* input, const StoredRowSpan& rows, std::FILE* target, std::uint64_t rowsOffset);

}  // namespace corvane
