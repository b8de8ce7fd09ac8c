#pragma once

#include <cstdint>

#include "input_headers.h"

// Pictures of more pixels than this are refused by default where they would be held in memory
// whole: 2^28 pixels, a 1 GiB pixel grid.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 28;

// How many pixels bmpflip lets a picture have. The default limit protects memory, so it holds only
// for pictures that BMPFlip loads whole (a file that does not hold all its rows): a complete file
// is flipped a block of rows at a time whatever its size. A limit the user gives with --max-pixels
// holds for every picture.
struct PixelAllowance {
    std::uint64_t maxPixels = kDefaultMaxPixels;  // 0: no limit
    bool givenByUser = false;

    bool Refuses(const InputHeaders& headers) const {
        if (maxPixels == 0 || headers.Pixels() <= maxPixels) return false;
        return givenByUser || !headers.layout.complete;
    }
};
