#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/pixel.h>

namespace corvane {

// Remembers, for the span of one save, the table index that the nearest-colour search gave each
// colour, so repeated colours are not searched again. The answer only depends on blue, green and
// red and on the table, which does not change while the image is saved.
class NearestIndexMemo {
public:
    // `table` must outlive the memo; with no entries every colour is index 0.
    explicit NearestIndexMemo(std::span<const Pixel> table);

    std::uint8_t IndexOf(const Pixel& color) {
        const std::uint32_t key = KeyOf(color);
        if (key == lastKey) return lastIndex;  // neighbouring pixels often share a colour
        lastKey = key;
        lastIndex = LookUp(key, color);
        return lastIndex;
    }

private:
    static constexpr unsigned kSlotBits = 12;  // a file holds at most 256 table colours: a small memo stays in cache

    static std::uint32_t KeyOf(const Pixel& color) {
        return (1u << 24) | (std::uint32_t{color.red} << 16) | (std::uint32_t{color.green} << 8) | color.blue;
    }
    std::uint8_t LookUp(std::uint32_t key, const Pixel& color);

    std::uint32_t lastKey = 0;
    std::uint8_t lastIndex = 0;
    std::span<const Pixel> table;
    std::unique_ptr<std::uint32_t[]> slotColors;  // colour + 1 << 24 for a filled slot, 0 for empty
    std::unique_ptr<std::uint8_t[]> slotIndexes;
};

}  // namespace corvane
