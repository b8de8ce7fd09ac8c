#pragma once

// The colour table of a 1-, 4- or 8-bit picture, apart from any picture: what a file's head holds
// between the headers and the rows, and what the image keeps as its own table.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include <corvane/pixel.h>

namespace corvane {

// The lowest index among `table` of the entries nearest to `color` (squared distance over blue,
// green and red; alpha ignored); 0 for an empty table.
std::uint8_t NearestTableIndex(std::span<const Pixel> table, const Pixel& color);

// Fills `table` (2, 16 or 256 entries) with the standard colours of the depth; false, changing
// nothing, for a depth other than 1, 4 or 8.
bool FillStandardColors(int bitDepth, std::span<Pixel> table);

class Palette {
public:
    // No entries, as at 16, 24 and 32 bits.
    Palette() = default;
    Palette(Palette&& other) noexcept : entries(std::move(other.entries)), count(std::exchange(other.count, 0)) {}
    Palette& operator=(Palette&& other) noexcept {
        entries = std::move(other.entries);
        count = std::exchange(other.count, 0);
        return *this;
    }

    // At 1, 4 and 8 bits, the standard table of the depth (2, 16 or 256 entries); no entries at any
    // other depth. False, changing nothing, when the memory for the entries cannot be had.
    bool Reset(int bitDepth);

    int Count() const { return count; }
    // The entry, or white (alpha 0) for an index the table cannot supply.
    Pixel Get(int index) const;
    // False, storing nothing, for an index the table cannot hold.
    bool Set(int index, Pixel color);
    // The lowest index of the entries nearest to the colour, as BmpImage::NearestColorIndex.
    std::uint8_t NearestIndex(const Pixel& color) const { return NearestTableIndex(Entries(), color); }

    std::span<const Pixel> Entries() const { return {entries.get(), static_cast<std::size_t>(count)}; }
    // Hands the entries over (to become an image's table), leaving none.
    std::unique_ptr<Pixel[]> TakeEntries();

private:
    std::unique_ptr<Pixel[]> entries;
    int count = 0;
};

}  // namespace corvane
