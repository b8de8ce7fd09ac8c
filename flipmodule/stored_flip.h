#pragma once

#include <cstdio>
#include <optional>

#include "file_handle.h"
#include "flip_progress.h"

namespace corvane {

// Flips the open input file into `outputPath` straight from its stored rows to the output's, in
// memory bounded by a block of rows, writing byte for byte what FlipThroughGrid writes. Answers the
// BMPFlip result code, or none when this way does not take the input: a stream that is not a
// regular file, a file that does not hold all its rows, an output that could only be written in
// place, or memory that cannot be had. Then nothing was written and the stream is still open and
// can be rewound. Once every row is written the input is closed, before the output replaces it
// (Windows requires that when both are the same file). `progress`, when given, learns when the
// input's headers, table and masks were read and accepted.
std::optional<int> FlipStoredRows(FileHandle& input, const char* outputPath, int direction,
                                  FlipProgress* progress = nullptr);

}  // namespace corvane
