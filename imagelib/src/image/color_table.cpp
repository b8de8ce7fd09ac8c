/*
 * Counts, reads and writes the image's colour-table entries, treating a missing table or a depth
 * above 8 as having none, and fills the table with standard or grey colours.
 */
#include <cstdint>

#include <corvane/bmp_image.h>

#include "palette.h"

namespace corvane {

int IntPower(int base, int exponent) {
    std::uint32_t result = 1;
    // The product is unsigned 32-bit, so it wraps rather than overflowing a signed int.
    for (int step = 0; step < exponent; ++step) result *= static_cast<std::uint32_t>(base);
    return static_cast<int>(result);
}

// Depth 32 counts as 24 bits, so both true-colour depths give 16777216.
int BmpImage::ColorCount() const { return IntPower(2, bitDepth == 32 ? 24 : bitDepth); }

Pixel BmpImage::GetColor(int index) const {
    // No table, a depth above 8 or an index outside 0 to ColorCount-1 all read as white.
    if (!colorTable || bitDepth > 8 || index < 0 || index >= ColorCount()) return kWhite;
    return colorTable[index];
}

bool BmpImage::SetColor(int index, Pixel color) {
    if (!colorTable || bitDepth > 8 || index < 0 || index >= ColorCount()) return false;
    colorTable[index] = color;
    return true;
}

bool BmpImage::CreateStandardColorTable() {
    if (!colorTable) return false;
    return FillStandardColors(bitDepth, {colorTable.get(), static_cast<std::size_t>(ColorCount())});
}

std::uint8_t BmpImage::NearestColorIndex(const Pixel& color) const {
    if (!colorTable || bitDepth > 8) return 0;  // every entry is the fallback colour: entry 0 wins
    return NearestTableIndex({colorTable.get(), static_cast<std::size_t>(ColorCount())}, color);
}

bool MakeGrayscaleColorTable(BmpImage& image) {
    const int depth = image.BitDepth();
    if (depth != 1 && depth != 4 && depth != 8) return false;
    const int count = image.ColorCount();
    // Depth 4 has 16 entries and step 255/15 = 17, giving 0, 17, ..., 255; depth 8 steps by 1;
    // depth 1 gives 0 and 255.
    const auto step = static_cast<std::uint8_t>(depth == 1 ? 255 : 255 / (count - 1));
    for (int index = 0; index < count; ++index) {
        const auto value = static_cast<std::uint8_t>(index * step);
        image.SetColor(index, Pixel{value, value, value, 0});
    }
    return true;
}

}  // namespace corvane
