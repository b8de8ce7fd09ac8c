#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "block_sizes.h"
#include "file_handle.h"
#include "flip_progress.h"

namespace corvane {

struct StoredFlipOptions {
    // Any size from 1 byte on; tests make it small so that rows are cut into pieces.
    std::uint64_t blockBytes = kStoredFlipBlockBytes;
};

// Flips the open input file into `outputPath` straight from its stored rows to the output's, in
// memory bounded by a few blocks of rows, writing byte for byte what FlipThroughGrid writes, also
// for a file cut short. Answers the BMPFlip result code, or none when this way does not take the
// input: a stream that is not a regular file, an output that is the input itself and could only be
// written in place, or memory that cannot be had. Then nothing was written and the stream is still
// open and can be rewound. Once a byte went to an output written directly, a later failure answers
// FlipSaveFailed. Once every row is written the input is closed, before the output replaces it
// (Windows requires that when both are the same file). `progress`, when given, learns when the
// input's headers, table and masks were read and accepted.
std::optional<int> FlipStoredRows(FileHandle& input, const char* outputPath, int direction,
                                  FlipProgress* progress = nullptr, const StoredFlipOptions& options = {});

}  // namespace corvane
