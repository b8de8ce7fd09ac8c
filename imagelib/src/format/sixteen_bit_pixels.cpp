/*
 * Derives a colour field's shift and scaling from its mask.
 */
#include "sixteen_bit_pixels.h"

#include <bit>

namespace corvane {

ColorField::ColorField(std::uint16_t fieldMask) : mask(fieldMask) {
    if (mask == 0) return;
    lowestBit = std::countr_zero(mask);
    // Mask 0x07E0 gives lowestBit 5, width 6 and widenBy 2.
    const int bitCount = 16 - std::countl_zero(mask) - lowestBit;
    widenBy = bitCount <= 8 ? 8 - bitCount : 0;
    narrowBy = bitCount > 8 ? bitCount - 8 : 0;
}

}  // namespace corvane
