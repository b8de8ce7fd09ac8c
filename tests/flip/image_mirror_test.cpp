/*
 * Builds pictures whose every pixel encodes its own position, mirrors them in place both ways, and
 * checks each position against the pixel it should have received. The expected pixel comes from
 * `Moved`: the colour comes from the mirrored source position, and the alpha stays with the
 * position itself. Sizes include a single pixel, a single column, a single row, odd and even
 * sides, so that both an unmoved middle line and a clean swap of halves are covered.
 */
#include "image_mirror.h"

#include <gtest/gtest.h>

#include <corvane/bmp_image.h>

#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;

namespace CORVANE_TEST_FILE {

// Pixel (c, r) gets blue c, green r, red c + r and alpha 100 + 10c + r, so every position differs.
Pixel Marker(int column, int row) {
    // For example, (3, 5) gives blue 3, green 5, red 8 and alpha 135. The largest size here, 4 by
    // 6, peaks at alpha 145, so no cast wraps.
    return Pixel{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                 static_cast<std::uint8_t>(column + row), static_cast<std::uint8_t>(100 + 10 * column + row)};
}

BmpImage MakeMarked(int width, int height) {
    BmpImage image;
    image.SetSize(width, height);
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) image.PixelAt(column, row) = Marker(column, row);
    }
    return image;
}

// Colour from (sourceColumn, sourceRow), alpha from the position itself.
Pixel Moved(int sourceColumn, int sourceRow, int column, int row) {
    // The colour is taken whole from the source, and then only alpha is overwritten with the
    // destination's own marker.
    Pixel pixel = Marker(sourceColumn, sourceRow);
    pixel.alpha = Marker(column, row).alpha;
    return pixel;
}

struct Size {
    int width, height;
};

class Mirror : public testing::TestWithParam<Size> {};

TEST_P(Mirror, TopToBottomMovesColoursAndKeepsAlphaInPlace) {
    const auto [width, height] = GetParam();
    BmpImage image = MakeMarked(width, height);
    corvane::MirrorTopToBottom(image);
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            // Row r takes row height-1-r. With height 5, row 0 takes row 4 and row 2 keeps its own
            // colours.
            EXPECT_EQ(image.GetPixel(column, row), Moved(column, height - 1 - row, column, row))
                << column << "," << row;
        }
    }
}

TEST_P(Mirror, LeftToRightMovesColoursAndKeepsAlphaInPlace) {
    const auto [width, height] = GetParam();
    BmpImage image = MakeMarked(width, height);
    corvane::MirrorLeftToRight(image);
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            // With width 4 there is no middle column: 0 swaps with 3 and 1 swaps with 2.
            EXPECT_EQ(image.GetPixel(column, row), Moved(width - 1 - column, row, column, row)) << column << "," << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OddEvenAndSingle, Mirror,
                         testing::Values(Size{1, 1}, Size{1, 4}, Size{4, 1}, Size{3, 5}, Size{4, 6}, Size{5, 2}));

}  // namespace CORVANE_TEST_FILE
