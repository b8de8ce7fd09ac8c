#pragma once

#include <cstdint>

#include "input_headers.h"

// Pictures of more pixels than this are refused by default where they would be held in memory
// whole: 2^28 pixels, a 1 GiB pixel grid.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 28;

// How many pixels bmpflip lets a picture have. The default limit protects memory, so it holds only
// where BMPFlip holds the picture whole (a file flipped onto itself where no temporary file can be
// made beside it): every other flip reads and writes a block of rows at a time, whatever the
// picture's size. A limit the user gives with --max-pixels holds for every picture.
struct PixelAllowance {
    std::uint64_t maxPixels = kDefaultMaxPixels;  // 0: no limit
    bool givenByUser = false;

    bool Refuses(const InputHeaders& headers, bool heldWhole) const {
        if (maxPixels == 0 || headers.Pixels() <= maxPixels) return false;
        return givenByUser || heldWhole;
    }
};
