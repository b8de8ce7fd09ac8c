#pragma once

#include <cstdint>
#include <memory>

#include "pixel.h"

namespace corvane {

class BmpImage;

// Remembers, for the span of one save, the table index that the nearest-colour search gave each
// colour, so repeated colours are not searched again. The answer only depends on blue, green and
// red and on the table, which does not change while the image is saved.
class NearestIndexMemo {
public:
    explicit NearestIndexMemo(const BmpImage& image);
    std::uint8_t IndexOf(const Pixel& color);

private:
    static constexpr unsigned kSlotBits = 16;

    const BmpImage& image;
    std::unique_ptr<std::uint32_t[]> slotColors;  // colour + 1 << 24 for a filled slot, 0 for empty
    std::unique_ptr<std::uint8_t[]> slotIndexes;
};

}  // namespace corvane
