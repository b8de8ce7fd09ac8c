#include <array>
#include <cstdint>

#include "bmp_image.h"

namespace corvane {

int IntPower(int base, int exponent) {
    std::uint32_t result = 1;
    for (int step = 0; step < exponent; ++step) result *= static_cast<std::uint32_t>(base);
    return static_cast<int>(result);
}

int BmpImage::ColorCount() const { return IntPower(2, bitDepth == 32 ? 24 : bitDepth); }

Pixel BmpImage::GetColor(int index) const {
    if (!colorTable || bitDepth > 8 || index < 0 || index >= ColorCount()) return kWhite;
    return colorTable[index];
}

bool BmpImage::SetColor(int index, Pixel color) {
    if (!colorTable || bitDepth > 8 || index < 0 || index >= ColorCount()) return false;
    colorTable[index] = color;
    return true;
}

namespace {

std::uint8_t BitWeight(int value, int bit, int weight) {
    return static_cast<std::uint8_t>(((value >> bit) & 1) * weight);
}

// Indexes 0-7 weigh each of the bits 2 (blue), 1 (green), 0 (red) 128; indexes 8-15 weigh them 255.
Pixel StandardColor4(int index) {
    if (index == 8) return Pixel{192, 192, 192, 0};
    const int weight = index < 8 ? 128 : 255;
    return Pixel{BitWeight(index, 2, weight), BitWeight(index, 1, weight), BitWeight(index, 0, weight), 0};
}

struct ColorOverride {
    int index;
    Pixel color;
};

constexpr std::array<ColorOverride, 19> kStandard8Overrides{{
    {1, {0, 0, 128, 0}},     {2, {0, 128, 0, 0}},       {3, {0, 128, 128, 0}},     {4, {128, 0, 0, 0}},
    {5, {128, 0, 128, 0}},   {6, {128, 128, 0, 0}},     {7, {192, 192, 192, 0}},   {8, {192, 220, 192, 0}},
    {9, {240, 202, 166, 0}}, {246, {240, 251, 255, 0}}, {247, {164, 160, 160, 0}}, {248, {128, 128, 128, 0}},
    {249, {0, 0, 255, 0}},   {250, {0, 255, 0, 0}},     {251, {0, 255, 255, 0}},   {252, {255, 0, 0, 0}},
    {253, {255, 0, 255, 0}}, {254, {255, 255, 0, 0}},   {255, {255, 255, 255, 0}},
}};

// Blue takes bits 7-6 (weight 64), green bits 5-3 and red bits 2-0 (weight 32 each).
Pixel StandardColor8(int index) {
    for (const ColorOverride& entry : kStandard8Overrides) {
        if (entry.index == index) return entry.color;
    }
    return Pixel{static_cast<std::uint8_t>(64 * ((index >> 6) & 3)), static_cast<std::uint8_t>(32 * ((index >> 3) & 7)),
                 static_cast<std::uint8_t>(32 * (index & 7)), 0};
}

}  // namespace

bool BmpImage::CreateStandardColorTable() {
    if (!colorTable) return false;
    for (int index = 0; index < ColorCount(); ++index) {
        switch (bitDepth) {
            case 1: colorTable[index] = index == 0 ? Pixel{0, 0, 0, 0} : Pixel{255, 255, 255, 0}; break;
            case 4: colorTable[index] = StandardColor4(index); break;
            case 8: colorTable[index] = StandardColor8(index); break;
            default: return false;
        }
    }
    return true;
}

std::uint8_t BmpImage::NearestColorIndex(const Pixel& color) const {
    if (!colorTable || bitDepth > 8) return 0;  // every entry is the fallback colour: entry 0 wins
    const int count = ColorCount();
    int bestDistance = 999999;
    std::uint8_t bestIndex = 0;
    for (int index = 0; index < count; ++index) {
        const Pixel entry = GetColor(index);
        const int blue = entry.blue - color.blue;
        const int green = entry.green - color.green;
        const int red = entry.red - color.red;
        const int distance = blue * blue + green * green + red * red;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = static_cast<std::uint8_t>(index);
            if (bestDistance == 0) break;
        }
    }
    return bestIndex;
}

bool MakeGrayscaleColorTable(BmpImage& image) {
    const int depth = image.BitDepth();
    if (depth != 1 && depth != 4 && depth != 8) return false;
    const int count = image.ColorCount();
    const auto step = static_cast<std::uint8_t>(depth == 1 ? 255 : 255 / (count - 1));
    for (int index = 0; index < count; ++index) {
        const auto value = static_cast<std::uint8_t>(index * step);
        image.SetColor(index, Pixel{value, value, value, 0});
    }
    return true;
}

}  // namespace corvane
