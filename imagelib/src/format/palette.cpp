/*
 * Builds the standard colour tables of depths 1, 4 and 8 from index bits plus a list of fixed
 * overrides, and keeps a Palette as an owned array with its count. NearestTableIndex searches any
 * table by squared colour distance. Reset fills a fresh table through FillStandardColors. Get and
 * Set check the index against the count, so a Palette whose entries were taken answers white and
 * refuses stores.
 */
#include "palette.h"

#include <array>

#include "allocation.h"

namespace corvane {

namespace {

// Isolates one bit of `value` and scales it to 0 or `weight`; for example value 6, bit 2, weight
// 255 gives 255.
std::uint8_t BitWeight(int value, int bit, int weight) {
    return static_cast<std::uint8_t>(((value >> bit) & 1) * weight);
}

// Indexes 0-7 weigh each of the bits 2 (blue), 1 (green), 0 (red) 128; indexes 8-15 weigh them 255.
Pixel StandardColor4(int index) {
    // Index 8 has bits 2, 1 and 0 all clear, so the rule below would make it black; it is set
    // apart before the rule runs.
    if (index == 8) return Pixel{192, 192, 192, 0};
    const int weight = index < 8 ? 128 : 255;
    return Pixel{BitWeight(index, 2, weight), BitWeight(index, 1, weight), BitWeight(index, 0, weight), 0};
}

struct ColorOverride {
    int index;
    Pixel color;
};

// An index listed here takes the given colour in place of the computed one; StandardColor8 finds
// it by a linear scan over these 19 entries.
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
    // Example: index 100 is not overridden and gives blue 64 * 1 = 64, green 32 * 4 = 128 and red
    // 32 * 4 = 128.
    return Pixel{static_cast<std::uint8_t>(64 * ((index >> 6) & 3)), static_cast<std::uint8_t>(32 * ((index >> 3) & 7)),
                 static_cast<std::uint8_t>(32 * (index & 7)), 0};
}

Pixel StandardColor(int bitDepth, int index) {
    switch (bitDepth) {
        case 1: return index == 0 ? Pixel{0, 0, 0, 0} : Pixel{255, 255, 255, 0};
        case 4: return StandardColor4(index);
        default: return StandardColor8(index);
    }
}

bool HasTable(int bitDepth) { return bitDepth == 1 || bitDepth == 4 || bitDepth == 8; }

}  // namespace

// The starting distance is above the largest possible one, 3 * 255 * 255 = 195075, so the first
// entry always takes the lead. The strict comparison keeps the earlier index on ties, and an exact
// match ends the search early.
std::uint8_t NearestTableIndex(std::span<const Pixel> table, const Pixel& color) {
    int bestDistance = 999999;
    std::uint8_t bestIndex = 0;
    for (std::size_t index = 0; index < table.size(); ++index) {
        const Pixel& entry = table[index];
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

bool FillStandardColors(int bitDepth, std::span<Pixel> table) {
    if (!HasTable(bitDepth)) return false;
    for (std::size_t index = 0; index < table.size(); ++index) {
        table[index] = StandardColor(bitDepth, static_cast<int>(index));
    }
    return true;
}

bool Palette::Reset(int bitDepth) {
    if (!HasTable(bitDepth)) {
        entries.reset();
        count = 0;
        return true;
    }
    const int newCount = 1 << bitDepth;
    // The table is allocated and filled before any member changes, so a failed allocation leaves
    // the old entries and count in place.
    auto newEntries = TryAllocateArray<Pixel>(static_cast<std::uint64_t>(newCount));
    if (!newEntries) return false;
    FillStandardColors(bitDepth, {newEntries.get(), static_cast<std::size_t>(newCount)});
    entries = std::move(newEntries);
    count = newCount;
    return true;
}

Pixel Palette::Get(int index) const {
    // This also covers a Palette with no entries, such as one after TakeEntries or at a depth
    // without a table.
    if (index < 0 || index >= count) return kWhite;
    return entries[index];
}

bool Palette::Set(int index, Pixel color) {
    if (index < 0 || index >= count) return false;
    entries[index] = color;
    return true;
}

// The count is zeroed so that Get and Set refuse every index once the pointer has been moved out.
std::unique_ptr<Pixel[]> Palette::TakeEntries() {
    count = 0;
    return std::move(entries);
}

}  // namespace corvane
