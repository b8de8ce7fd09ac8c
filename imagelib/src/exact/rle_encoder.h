#pragma once

#include <cstdint>

#include "rle_sink.h"

namespace corvane {

// A row's pixels from its first to its last non-skipped one, in the order they are written:
// `indices[i]` is the pixel at firstColumn + i unless `skipped[i]`.
struct RleRowSpan {
    std::uint32_t row = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t length = 0;
    const std::uint8_t* indices = nullptr;
    const std::uint8_t* skipped = nullptr;
};

// Moves the cursor from one pixel to a later one (a higher row, or further right on the same
// row), skipping the pixels between, in the fewest bytes ends of line and deltas allow.
void EncodeMove(RleSink& sink, std::uint32_t fromRow, std::uint32_t fromColumn, std::uint32_t toRow,
                std::uint32_t toColumn);

// Where the stream stands when its last pixel is written, and the picture's size.
struct RleStreamEnd {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
};

// Closes the cursor's row and every row above it with an end of line, then writes the end-of-bitmap
// code: readers refuse a stream that ends its bitmap before its last row, even where the rows left
// are skipped. A last row written to its end needs no end of line. A counting sink takes the ends
// of line at once.
void EncodeEnd(RleSink& sink, const RleStreamEnd& end);

// The span's pixels and the gaps between them, from a cursor standing at its first pixel. Its
// length depends on the pixels alone, and stays the same for the span written right to left.
void EncodeRowBody(RleSink& sink, int bitDepth, const RleRowSpan& span);

// Writes rows in the order the stream holds them, then closes the picture's `rows` rows.
class RleEmitter {
public:
    RleEmitter(RleSink& bytes, int depth, std::uint32_t pictureWidth, std::uint32_t pictureRows)
        : sink(bytes), bitDepth(depth), width(pictureWidth), rows(pictureRows) {}

    // A row above the previous one; empty spans are skipped.
    void Row(const RleRowSpan& span);
    void Finish() { EncodeEnd(sink, {row, column, width, rows}); }

private:
    RleSink& sink;
    int bitDepth;
    std::uint32_t width;
    std::uint32_t rows;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

}  // namespace corvane
