#include "image_mirror.h"

#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

// The bits of a pixel, read as one 32-bit word, that hold blue, green and red.
std::uint32_t ColorBitsMask() {
    const Pixel colorBytes{0xFF, 0xFF, 0xFF, 0x00};
    std::uint32_t mask = 0;
    std::memcpy(&mask, &colorBytes, sizeof mask);
    return mask;
}

// Exchanges blue, green and red of `count` pixels of `first` with those of `second`, walking
// `first` forwards and `second` forwards or backwards; alpha stays where it is.
void ExchangeColors(Pixel* first, Pixel* second, int count, int secondStep) {
    const std::uint32_t colorBits = ColorBitsMask();
    for (int index = 0; index < count; ++index, ++first, second += secondStep) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        std::memcpy(&a, first, sizeof a);
        std::memcpy(&b, second, sizeof b);
        const std::uint32_t newA = (b & colorBits) | (a & ~colorBits);
        const std::uint32_t newB = (a & colorBits) | (b & ~colorBits);
        std::memcpy(first, &newA, sizeof newA);
        std::memcpy(second, &newB, sizeof newB);
    }
}

}  // namespace

// Rows r and Height - 1 - r exchange colours within each column: the upper half of a column
// against its lower half read backwards.
void MirrorTopToBottom(BmpImage& image) {
    const int height = image.Height();
    for (int column = 0; column < image.Width(); ++column) {
        Pixel* pixels = image.ColumnPixels(column);
        ExchangeColors(pixels, pixels + height - 1, height / 2, -1);
    }
}

// Columns c and Width - 1 - c exchange colours, row by row.
void MirrorLeftToRight(BmpImage& image) {
    const int width = image.Width();
    for (int column = 0; column < width / 2; ++column) {
        ExchangeColors(image.ColumnPixels(column), image.ColumnPixels(width - 1 - column), image.Height(), 1);
    }
}

void MirrorImage(BmpImage& image, FlipDirection direction) {
    if (direction == FlipDirection::TopToBottom || direction == FlipDirection::Both) MirrorTopToBottom(image);
    if (direction == FlipDirection::LeftToRight || direction == FlipDirection::Both) MirrorLeftToRight(image);
}

}  // namespace corvane
