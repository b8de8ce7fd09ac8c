#pragma once

#include <cstdint>

namespace corvane {

// Threads: a Pixel is a plain value, and kWhite a constant.

// One colour (`Pixel{}` is black with alpha 0): the byte order of a BMP colour-table entry (blue, green, red, reserved), so one record
// serves as pixel and as colour-table entry.
struct Pixel {
    std::uint8_t blue;
    std::uint8_t green;
    std::uint8_t red;
    std::uint8_t alpha;

    friend bool operator==(const Pixel&, const Pixel&) = default;
};

static_assert(sizeof(Pixel) == 4, "Pixel must be four bytes with no padding");

// The colour of new pixels and of colour-table entries that cannot be supplied.
inline constexpr Pixel kWhite{255, 255, 255, 0};

}  // namespace corvane
