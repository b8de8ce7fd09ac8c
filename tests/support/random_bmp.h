#pragma once

#include <cstdint>
#include <random>

#include "bmp_builder.h"

namespace testing_support {

// A random complete BMP file the loader accepts, with the layouts that files written elsewhere have:
// every depth, odd and even widths (partly used last bytes), info headers of 40 to 124 bytes, colour
// tables short, full, longer than needed and with repeated colours, 16-bit masks of every kind
// (5-5-5, 5-6-5, zero, non-contiguous, wider than 8 bits), gaps before the rows, bfOffBits inside the
// table, resolutions of 0 and below, and junk in padding, unused bits and after the rows.
Bytes RandomBmpFile(std::mt19937& random);

// The same with the depth and size given.
struct BmpShape {
    std::uint16_t bitCount;
    std::int32_t width;
    std::int32_t height;
};
Bytes RandomBmpFile(std::mt19937& random, const BmpShape& shape);

// The same with the colour table or the 16-bit masks given instead of drawn: a full table whose
// colours all differ (1, 4, 8 bits: indices that stay as they are) or that repeats a few of them
// (a few indices change), 5-6-5 or 5-5-5 masks, or no masks (16 bits: 5-5-5 words).
enum class PixelCoding { Drawn, DistinctTable, FewRepeats, Masks565, Masks555, NoMasks };
Bytes RandomBmpFile(std::mt19937& random, const BmpShape& shape, PixelCoding coding);

// A byte, and `count` bytes appended to `bytes`, drawn from `random`.
inline std::uint8_t RandomByte(std::mt19937& random) { return static_cast<std::uint8_t>(random()); }
inline void AppendRandomBytes(Bytes& bytes, std::size_t count, std::mt19937& random) {
    for (std::size_t index = 0; index < count; ++index) bytes.push_back(RandomByte(random));
}

}  // namespace testing_support
