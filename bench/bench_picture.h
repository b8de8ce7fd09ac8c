#pragma once

#include <cstdint>

#include <corvane/bmp_image.h>

// A picture with smooth gradients and a few flat areas, at the given depth; at 1, 4 and 8 bits
// every colour is a table entry, as in a picture that was read from an indexed file. The table is
// the standard one, or with `distinctTable` a grey ramp whose colours are all different.
inline void PaintBenchPicture(corvane::BmpImage& image, int width, int height, int depth, bool distinctTable = false) {
    image.SetBitDepth(depth);
    if (distinctTable) corvane::MakeGrayscaleColorTable(image);
    image.SetSize(width, height);
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            corvane::Pixel pixel{
                static_cast<std::uint8_t>(column * 255 / width), static_cast<std::uint8_t>(row * 255 / height),
                static_cast<std::uint8_t>((column ^ row) & 0xFF), static_cast<std::uint8_t>(depth == 32 ? row : 0)};
            if (depth <= 8) pixel = image.GetColor(image.NearestColorIndex(pixel));
            image.PixelAt(column, row) = pixel;
        }
    }
}
