#pragma once

// A small decoder of BMP pixels for the tests, written apart from the library: it reads every layout
// the exact flip takes into each pixel's stored value (the raw bits the file holds for it: an index,
// or a packed 16, 24, 32 or 64-bit value), rows top to bottom as shown, and says where the pixel
// array lies so that the bytes around it can be compared. It reads no colour and refuses what it
// cannot read for certain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <corvane/flip.h>

namespace testing_support {

struct StoredPixel {
    bool skipped = false;     // a run-length stream leaves it out
    std::uint64_t value = 0;  // the stored bits; 0 when skipped
    bool operator==(const StoredPixel&) const = default;
};

// Pixels in display order: rows top to bottom, each left to right.
struct StoredPicture {
    int width = 0;
    int height = 0;
    std::vector<StoredPixel> pixels;

    const StoredPixel& At(int column, int row) const {
        return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(column)];
    }
    bool operator==(const StoredPicture&) const = default;
};

// The picture mirrored top-to-bottom or left-to-right; Unmirrored gives it back as it is.
StoredPicture Mirrored(const StoredPicture& picture, corvane::FlipDirection direction);

struct DecodedFile {
    StoredPicture picture;
    bool runLength = false;
    // A run-length stream that stops without an end of bitmap, at the end of the file, between two
    // instructions: the pixels after the break count as skipped.
    bool streamBrokenOff = false;
    std::size_t pixelOffset = 0;  // bfOffBits: everything before it is the prefix
    std::size_t pixelEnd = 0;     // after the last row, or after the stream's end of bitmap
};

// The pixels of `file`, or nothing for a layout it does not read, headers it cannot trust, rows the
// file does not hold whole, or a run-length stream that leaves the picture, breaks off inside an
// instruction or within its declared length.
std::optional<DecodedFile> DecodeStoredPixels(const std::vector<std::uint8_t>& file);

}  // namespace testing_support
