#pragma once

#include <cstdint>
#include <cstdio>

#include <corvane/flip.h>

#include "way_outcome.h"

namespace corvane {

// An uncompressed pixel array as the input stores it.
struct ExactPixelArray {
    std::uint64_t offset = 0;     // where its first stored row starts, in the input and the output alike
    std::uint64_t rowBytes = 0;   // a stored row, padding included
    std::uint64_t rows = 0;       // stored rows
    std::uint64_t wholeRows = 0;  // rows the input holds whole; the others are written as zero bytes
    std::uint64_t width = 0;      // pixels in a row
    int bitDepth = 0;             // 1, 2, 4, 8, 16, 24, 32 or 64
};

// Writes the pixel array of `input` mirrored in `direction` to `target`, which stands where the
// array starts, in memory bounded by a few blocks whatever the shape. `positionedWrites` lets a
// regular target (a fresh file) take its rows at their offsets: a vertical flip's by gathered
// writes, the others a block at a time (the target is then left where the rows end); otherwise they
// go through the stream. Answers Flipped, `readFailure` when a row cannot be read (a failed read, or
// a file that ends earlier than it did), OutputFailed when a write fails or memory cannot be had.
WayOutcome WriteExactRows(std::FILE* input, const ExactPixelArray& array, FlipDirection direction, std::FILE* target,
                          bool positionedWrites, WayOutcome readFailure);

}  // namespace corvane
