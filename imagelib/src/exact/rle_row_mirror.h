#pragma once

#include <algorithm>

#include <corvane/flip.h>

#include "rle_row_store.h"

namespace corvane {

// The stored row as the mirrored stream holds it: left to right its pixels are reversed in the
// store; top to bottom it moves to the row as far from the top as it was from the bottom; both ways
// at once, both.
inline RleRowSpan MirrorStoredRow(RleRowStore& store, std::uint32_t index, FlipDirection direction, std::uint32_t width,
                                  std::uint32_t rows) {
    std::uint8_t* indices = nullptr;
    std::uint8_t* skipped = nullptr;
    RleRowSpan span = store.MutableSpan(index, indices, skipped);
    if (direction == FlipDirection::LeftToRight || direction == FlipDirection::Both) {
        std::reverse(indices, indices + span.length);
        std::reverse(skipped, skipped + span.length);
        span.firstColumn = width - (span.firstColumn + span.length);
    }
    if (direction == FlipDirection::TopToBottom || direction == FlipDirection::Both) span.row = rows - 1 - span.row;
    return span;
}

}  // namespace corvane
