/*
 * Checks BmpImage's behaviour as an object: its state when new, refused and accepted sizes, the
 * pixel limit, edge clamping in PixelAt, bounds in SetPixel, bit depths and standard tables,
 * resolution kept in pixels per metre, and copying. FillDistinct gives each pixel its own value so
 * a test can tell whether a call it expects to be refused left the pixels alone.
 */
#include <gtest/gtest.h>

#include <climits>

#include <corvane/bmp_image.h>

#include "pixels.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;

namespace CORVANE_TEST_FILE {

using testing_support::kWhite;

// A small image whose every pixel is distinct: blue = column, green = row, alpha = 7.
void FillDistinct(BmpImage& image, int width, int height) {
    ASSERT_TRUE(image.SetSize(width, height));
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            image.PixelAt(column, row) = Pixel{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), 9, 7};
        }
    }
}

TEST(ImageObject, NewImageIsOneByOneAtDepth24WithoutTableOrResolution) {
    BmpImage image;
    EXPECT_EQ(image.BitDepth(), 24);
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Height(), 1);
    EXPECT_FALSE(image.HasColorTable());
    EXPECT_EQ(image.XPelsPerMeter(), 0);
    EXPECT_EQ(image.YPelsPerMeter(), 0);
}

// Asking for dpi on an image with no resolution stores 3780 pixels per metre, but only on the axis
// asked about; Y stays 0 until VerticalDpi is called.
TEST(ImageObject, DpiQueryStoresDefaultResolutionOnlyInItsOwnAxis) {
    BmpImage image;
    EXPECT_EQ(image.HorizontalDpi(), 96);
    EXPECT_EQ(image.XPelsPerMeter(), 3780);
    EXPECT_EQ(image.YPelsPerMeter(), 0);
    EXPECT_EQ(image.VerticalDpi(), 96);
    EXPECT_EQ(image.YPelsPerMeter(), 3780);
}

TEST(ImageObject, SetSizeRefusesSidesBelowOneAndKeepsPixels) {
    BmpImage image;
    FillDistinct(image, 3, 2);
    // INT_MIN checks that a very negative side is refused as well, not only 0 and -1.
    for (auto [width, height] : {std::pair{0, 5}, {5, -1}, {-3, 0}, {INT_MIN, 1}}) {
        EXPECT_FALSE(image.SetSize(width, height)) << width << "x" << height;
    }
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.GetPixel(2, 1), (Pixel{2, 1, 9, 7}));
}

TEST(ImageObject, SetSizeRefusesGridsThatCannotBeAllocated) {
    BmpImage image;
    FillDistinct(image, 2, 2);
    EXPECT_FALSE(image.SetSize(INT_MAX, INT_MAX));
    EXPECT_FALSE(image.SetSize(3000000, 2000000));  // 24 TB
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.GetPixel(1, 1), (Pixel{1, 1, 9, 7}));
}

// Even when the size is unchanged, SetSize sets every pixel to white.
TEST(ImageObject, SetSizeWithTheSameSizeStillWhitensEveryPixel) {
    BmpImage image;
    FillDistinct(image, 3, 2);
    ASSERT_TRUE(image.SetSize(3, 2));
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) EXPECT_EQ(image.GetPixel(column, row), kWhite);
    }
}

// The limit is set through a free function rather than on the image. It counts pixels and is
// inclusive, so 4 x 3 = 12 passes and 13 x 1 fails. Setting it back to 0 keeps it from reaching
// later tests.
TEST(ImageObject, PixelLimitRefusesLargerGridsAndZeroMeansNoLimit) {
    BmpImage image;
    corvane::SetPixelLimit(12);
    EXPECT_TRUE(image.SetSize(4, 3));
    EXPECT_FALSE(image.SetSize(13, 1));
    corvane::SetPixelLimit(0);
    EXPECT_TRUE(image.SetSize(13, 1));
}

struct ClampCase {
    int column, row;
    int expectedColumn, expectedRow;
};

class PixelAtClamps : public testing::TestWithParam<ClampCase> {};

TEST_P(PixelAtClamps, OutOfRangeCoordinatesLandOnTheNearestEdge) {
    BmpImage image;
    FillDistinct(image, 4, 3);
    const ClampCase& c = GetParam();
    const Pixel expected{static_cast<std::uint8_t>(c.expectedColumn), static_cast<std::uint8_t>(c.expectedRow), 9, 7};
    EXPECT_EQ(image.PixelAt(c.column, c.row), expected);
    EXPECT_EQ(image.GetPixel(c.column, c.row), expected);
}

// Each coordinate is clamped on its own axis: (2, 7) lands on row 2, the last of three, and keeps
// column 2.
INSTANTIATE_TEST_SUITE_P(Coordinates, PixelAtClamps,
                         testing::Values(ClampCase{-1, -1, 0, 0}, ClampCase{4, 3, 3, 2},
                                         ClampCase{INT_MAX, INT_MIN, 3, 0}, ClampCase{2, 7, 2, 2},
                                         ClampCase{INT_MIN, 1, 0, 1}, ClampCase{1, 2, 1, 2}));

// SetPixel refuses coordinates outside the grid instead of clamping them as PixelAt does.
TEST(ImageObject, SetPixelOutsideTheGridWritesNothing) {
    BmpImage image;
    FillDistinct(image, 2, 2);
    const Pixel red{0, 0, 255, 1};
    EXPECT_TRUE(image.SetPixel(1, 0, red));
    EXPECT_EQ(image.GetPixel(1, 0), red);
    for (auto [column, row] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
        EXPECT_FALSE(image.SetPixel(column, row, red)) << column << "," << row;
    }
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0, 9, 7}));
    EXPECT_EQ(image.GetPixel(1, 1), (Pixel{1, 1, 9, 7}));
}

TEST(ImageObject, SetBitDepthAcceptsOnlyFileDepthsAndKeepsPixels) {
    BmpImage image;
    FillDistinct(image, 2, 2);
    for (int depth : {0, 2, 3, 7, 15, 33, -1}) EXPECT_FALSE(image.SetBitDepth(depth)) << depth;
    EXPECT_EQ(image.BitDepth(), 24);
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        ASSERT_TRUE(image.SetBitDepth(depth));
        EXPECT_EQ(image.BitDepth(), depth);
        EXPECT_EQ(image.HasColorTable(), depth <= 8) << depth;
        // Pixels keep their full colour through every depth change, including the indexed depths.
        EXPECT_EQ(image.GetPixel(1, 1), (Pixel{1, 1, 9, 7})) << depth;
    }
}

// Setting the depth again, even to the same value, rebuilds the standard table and discards the
// custom entry 8.
TEST(ImageObject, SetBitDepthAtTheSameDepthRestoresTheStandardTable) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(8));
    ASSERT_TRUE(image.SetColor(8, Pixel{1, 2, 3, 4}));
    ASSERT_TRUE(image.SetBitDepth(8));
    EXPECT_EQ(image.GetColor(8), (Pixel{192, 220, 192, 0}));
}

TEST(ImageObject, ColorCountFollowsTheDepth) {
    BmpImage image;
    // Depth 32 reports the same 16777216 colours as 24, not 2^32.
    const std::pair<int, int> cases[] = {{1, 2}, {4, 16}, {8, 256}, {16, 65536}, {24, 16777216}, {32, 16777216}};
    for (auto [depth, count] : cases) {
        ASSERT_TRUE(image.SetBitDepth(depth));
        EXPECT_EQ(image.ColorCount(), count) << depth;
    }
}

TEST(ImageObject, IntPowerWrapsAndTreatsNonPositiveExponentsAsOne) {
    struct Case {
        int base, exponent, expected;
    };
    for (const Case& c :
         {Case{5, 0, 1}, Case{5, -3, 1}, Case{2, 32, 0}, Case{2, 8, 256}, Case{-2, 3, -8}, Case{3, 4, 81}}) {
        EXPECT_EQ(corvane::IntPower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    }
}

TEST(ImageObject, ColorEntriesOutsideTheTableAnswerWhiteAndRefuseWrites) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(4));
    const Pixel probe{1, 2, 3, 4};
    // At 4 bits the valid indices are 0 to 15, so 16 and -1 lie just outside the table on either
    // side.
    for (int index : {16, -1}) {
        EXPECT_EQ(image.GetColor(index), kWhite) << index;
        EXPECT_FALSE(image.SetColor(index, probe)) << index;
    }
    EXPECT_TRUE(image.SetColor(15, probe));
    EXPECT_EQ(image.GetColor(15), probe);
    ASSERT_TRUE(image.SetBitDepth(24));
    // At depth 24 there is no table, so even index 0 answers white and refuses writes.
    EXPECT_EQ(image.GetColor(0), kWhite);
    EXPECT_FALSE(image.SetColor(0, probe));
}

struct StandardColorCase {
    int depth, index;
    Pixel color;
};

class StandardColorTable : public testing::TestWithParam<StandardColorCase> {};

TEST_P(StandardColorTable, HoldsTheStandardColour) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(GetParam().depth));
    EXPECT_EQ(image.GetColor(GetParam().index), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, StandardColorTable,
    testing::Values(StandardColorCase{1, 0, {0, 0, 0, 0}}, StandardColorCase{1, 1, {255, 255, 255, 0}},
                    StandardColorCase{4, 1, {0, 0, 128, 0}}, StandardColorCase{4, 6, {128, 128, 0, 0}},
                    StandardColorCase{4, 7, {128, 128, 128, 0}}, StandardColorCase{4, 8, {192, 192, 192, 0}},
                    StandardColorCase{4, 9, {0, 0, 255, 0}}, StandardColorCase{4, 14, {255, 255, 0, 0}},
                    StandardColorCase{8, 0, {0, 0, 0, 0}}, StandardColorCase{8, 7, {192, 192, 192, 0}},
                    StandardColorCase{8, 8, {192, 220, 192, 0}}, StandardColorCase{8, 9, {240, 202, 166, 0}},
                    StandardColorCase{8, 10, {0, 32, 64, 0}}, StandardColorCase{8, 245, {192, 192, 160, 0}},
                    StandardColorCase{8, 246, {240, 251, 255, 0}}, StandardColorCase{8, 247, {164, 160, 160, 0}},
                    StandardColorCase{8, 248, {128, 128, 128, 0}}, StandardColorCase{8, 255, {255, 255, 255, 0}}));

TEST(ImageObject, CreateStandardColorTableOnlyForIndexedDepths) {
    BmpImage image;
    // A new image is at depth 24, so there is no table to create.
    EXPECT_FALSE(image.CreateStandardColorTable());
    ASSERT_TRUE(image.SetBitDepth(1));
    ASSERT_TRUE(image.SetColor(0, Pixel{5, 5, 5, 5}));
    EXPECT_TRUE(image.CreateStandardColorTable());
    EXPECT_EQ(image.GetColor(0), (Pixel{0, 0, 0, 0}));
}

TEST(ImageObject, ChangingTheTableRecoloursNoPixel) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(8));
    FillDistinct(image, 2, 1);
    ASSERT_TRUE(image.SetColor(0, Pixel{1, 1, 1, 1}));
    // GetPixel still answers the colour written into the pixel, so editing entry 0 changes no
    // pixel.
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0, 9, 7}));
}

// 96 dpi is 3779.5 pixels per metre, truncated to 3779; 72 dpi gives 2834.6, truncated to 2834.
// Reading back, 3779 gives 95.99 dpi, truncated to 95.
TEST(ImageObject, SetResolutionDpiTruncatesToPixelsPerMeter) {
    BmpImage image;
    image.SetResolutionDpi(96, 72);
    EXPECT_EQ(image.XPelsPerMeter(), 3779);
    EXPECT_EQ(image.YPelsPerMeter(), 2834);
    EXPECT_EQ(image.HorizontalDpi(), 95);
    EXPECT_EQ(image.VerticalDpi(), 71);
}

TEST(ImageObject, CopyCarriesDepthTablePixelsAndAlpha) {
    BmpImage source;
    ASSERT_TRUE(source.SetBitDepth(8));
    FillDistinct(source, 3, 2);
    ASSERT_TRUE(source.SetColor(200, Pixel{1, 2, 3, 4}));
    BmpImage copy(source);
    EXPECT_EQ(copy.BitDepth(), 8);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.GetColor(200), (Pixel{1, 2, 3, 4}));
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) EXPECT_EQ(copy.GetPixel(column, row), source.GetPixel(column, row));
    }
}

// The source, never given a resolution, holds 3780 after being copied, as a dpi query leaves it.
// The copy holds 3779, which is what 96 dpi truncates to in SetResolutionDpi.
TEST(ImageObject, CopyTakesResolutionAsWholeDotsPerInch) {
    BmpImage unset;
    BmpImage unsetCopy(unset);
    EXPECT_EQ(unset.XPelsPerMeter(), 3780);
    EXPECT_EQ(unset.YPelsPerMeter(), 3780);
    EXPECT_EQ(unsetCopy.XPelsPerMeter(), 3779);
    EXPECT_EQ(unsetCopy.YPelsPerMeter(), 3779);
}

}  // namespace CORVANE_TEST_FILE
