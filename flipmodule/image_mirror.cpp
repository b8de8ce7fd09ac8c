/*
 * Mirrors a loaded image in place by swapping the blue, green and red of pixel pairs across the
 * middle row or column; any other field of each pixel stays at its position.
 */
#include "image_mirror.h"

#include <utility>

namespace corvane {

namespace {

void ExchangeColors(Pixel& first, Pixel& second) {
    std::swap(first.blue, second.blue);
    std::swap(first.green, second.green);
    std::swap(first.red, second.red);
}

}  // namespace

void MirrorTopToBottom(BmpImage& image) {
    const int width = image.Width();
    const int height = image.Height();
    for (int column = 0; column < width; ++column) {
        // height / 2 rounds down, so an odd height leaves the middle row alone: height 5 swaps
        // rows 0 and 4, then 1 and 3.
        for (int row = 0; row < height / 2; ++row) {
            ExchangeColors(image.PixelAt(column, row), image.PixelAt(column, height - 1 - row));
        }
    }
}

void MirrorLeftToRight(BmpImage& image) {
    const int width = image.Width();
    const int height = image.Height();
    for (int column = 0; column < width / 2; ++column) {
        for (int row = 0; row < height; ++row) {
            ExchangeColors(image.PixelAt(column, row), image.PixelAt(width - 1 - column, row));
        }
    }
}

}  // namespace corvane
