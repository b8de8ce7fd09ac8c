/*
 * Tests CopyPixel and CopyPixelUnlessColor, which copy one pixel, and CopyPixelRange and
 * CopyPixelRangeUnlessColor, which copy a rectangle between BmpImages. Each source pixel carries
 * its own column in blue and row in green, and destinations start filled with a marker pixel.
 * Picture renders the destination as text, so each expectation shows which source pixel landed
 * where and which cells stayed untouched. The cases cover clamped coordinates, row bounds in
 * either order, clipping at both images' edges, extreme int values, copying an image onto itself,
 * and skipping a transparent colour matched on blue, green and red only.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <corvane/bmp_image.h>
#include <corvane/pixel_copy.h>

#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;

namespace CORVANE_TEST_FILE {

// The source alpha differs from the marker's, so Picture's full compare catches a copy that
// dropped or changed alpha.
constexpr std::uint8_t kSourceAlpha = 7;
constexpr std::uint8_t kUntouchedAlpha = 99;
// Black with alpha 99; no SourcePixel can equal it, because their red is 200.
const Pixel kUntouched{0, 0, 0, kUntouchedAlpha};

// Every pixel tells where it came from: blue = column, green = row.
Pixel SourcePixel(int column, int row) {
    // Column and row are narrowed to a byte, which suits the small test images used here.
    return Pixel{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), 200, kSourceAlpha};
}

void FillWithSourcePixels(BmpImage& image, int width, int height) {
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test keeps running
    // after a failed SetSize.
    ASSERT_TRUE(image.SetSize(width, height));
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) image.PixelAt(column, row) = SourcePixel(column, row);
    }
}

void FillUntouched(BmpImage& image, int width, int height) {
    ASSERT_TRUE(image.SetSize(width, height));
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) image.PixelAt(column, row) = kUntouched;
    }
}

// The image row by row, one cell a pixel: ".." for a pixel never written, otherwise the source
// column and row it holds ("31" = source column 3, row 1).
std::vector<std::string> Picture(const BmpImage& image) {
    std::vector<std::string> rows;
    for (int row = 0; row < image.Height(); ++row) {
        std::string line;
        for (int column = 0; column < image.Width(); ++column) {
            const Pixel pixel = image.GetPixel(column, row);
            if (column > 0) line += ' ';
            if (pixel == kUntouched) {
                line += "..";
            } else {
                // The pixel's own blue and green name the source pixel it must equal, so a copy
                // that altered red or alpha fails here.
                EXPECT_EQ(pixel, SourcePixel(pixel.blue, pixel.green)) << "every byte is copied";
                // Each coordinate becomes one digit only while coordinates stay below 10, as they
                // do in every image here.
                line += std::to_string(pixel.blue) + std::to_string(pixel.green);
            }
        }
        rows.push_back(line);
    }
    return rows;
}

TEST(CopyPixel, CopiesAllFourBytesFromClampedCoordinates) {
    struct Case {
        int sourceColumn, sourceRow, destinationColumn, destinationRow;
        std::vector<std::string> expected;
    };
    // Coordinates are clamped into each image. Source column 9 becomes 3, the last of width 4.
    // INT_MAX and INT_MIN clamp the source to (3, 0) and the destination to (0, 2), which is why
    // "30" lands at row 2, column 0.
    const Case cases[] = {
        {2, 1, 0, 1, {".. ..", "21 ..", ".. .."}},
        {9, 1, 1, 0, {".. 31", ".. ..", ".. .."}},    // beyond the right edge: last column
        {-5, -1, 0, 0, {"00 ..", ".. ..", ".. .."}},  // below 0: first column and row
        {1, 2, 40, 40, {".. ..", ".. ..", ".. 11"}},  // destination clamped too
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, {".. ..", ".. ..", "30 .."}},
    };
    for (const Case& c : cases) {
        BmpImage source, destination;
        FillWithSourcePixels(source, 4, 2);
        // The source is 4 by 2 and the destination 2 by 3, so clamping hits different edges on
        // each side.
        FillUntouched(destination, 2, 3);
        corvane::CopyPixel(source, c.sourceColumn, c.sourceRow, destination, c.destinationColumn, c.destinationRow);
        EXPECT_EQ(Picture(destination), c.expected) << c.sourceColumn << "," << c.sourceRow;
    }
}

TEST(CopyPixel, UnlessColorComparesBlueGreenRedButNotAlpha) {
    const Pixel transparent{10, 20, 30, 0};
    struct Case {
        Pixel sourcePixel;
        bool copied;
    };
    // The first two cases differ from the transparent colour only in alpha and are skipped. Each
    // of the rest differs by one in a single colour channel and is copied.
    const Case cases[] = {
        {{10, 20, 30, 0}, false}, {{10, 20, 30, 255}, false},  // alpha differs: still transparent
        {{11, 20, 30, 0}, true},  {{10, 21, 30, 0}, true},    {{10, 20, 29, 0}, true},
    };
    for (const Case& c : cases) {
        BmpImage source, destination;
        source.PixelAt(0, 0) = c.sourcePixel;
        destination.PixelAt(0, 0) = kUntouched;
        corvane::CopyPixelUnlessColor(source, 0, 0, destination, 0, 0, transparent);
        EXPECT_EQ(destination.GetPixel(0, 0), c.copied ? c.sourcePixel : kUntouched)
            << int(c.sourcePixel.blue) << " " << int(c.sourcePixel.green) << " " << int(c.sourcePixel.red) << " "
            << int(c.sourcePixel.alpha);
    }
}

// left and right select source columns, and rowA and rowB select source rows in either order. dx
// and dy place the first selected pixel in the destination, whose size each case gives.
struct RangeCase {
    const char* name;
    int left, right, rowA, rowB, dx, dy;
    int destinationWidth, destinationHeight;
    std::vector<std::string> expected;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class CopyRange : public testing::TestWithParam<RangeCase> {};

// Source 4 by 3 throughout.
TEST_P(CopyRange, CopiesTheClippedRectangle) {
    const RangeCase& c = GetParam();
    BmpImage source, destination;
    FillWithSourcePixels(source, 4, 3);
    FillUntouched(destination, c.destinationWidth, c.destinationHeight);
    // The depth is set after filling, so the checks below show the copy keeps the destination's
    // size, depth and table. Entry 255 reads white.
    ASSERT_TRUE(destination.SetBitDepth(8));
    // The source rectangle is cut to the source, and what lands outside the destination is
    // dropped. For CutAtTheSourceEdges, columns 2 to 9 become 2 to 3 and rows 1 to 7 become 1 to
    // 2, giving "21 31" over "22 32". For CutAtTheDestinationEdges, a 4 by 3 block placed at (1,
    // 1) in a 3 by 2 image keeps only source row 0, columns 0 and 1.
    corvane::CopyPixelRange(source, c.left, c.right, c.rowA, c.rowB, destination, c.dx, c.dy);
    EXPECT_EQ(Picture(destination), c.expected);
    EXPECT_EQ(destination.Width(), c.destinationWidth);
    EXPECT_EQ(destination.Height(), c.destinationHeight);
    EXPECT_EQ(destination.BitDepth(), 8);
    EXPECT_EQ(destination.GetColor(255), (Pixel{255, 255, 255, 0})) << "the colour table stays";
}

// NegativeDestinationColumn maps source columns 0 to 3 to destination columns -2 to 1. Columns 0,
// 1 and 2 all clamp onto column 0, and source 2, written last, stays. ExtremeBoundsStayInRange
// covers the whole source and piles every column onto column 0, leaving column 3.
// LeftAtTheLimitSelectsNothing has left INT_MAX above right 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRange,
    testing::Values(RangeCase{"Inside", 1, 2, 0, 1, 1, 1, 4, 3, {".. .. .. ..", ".. 10 20 ..", ".. 11 21 .."}},
                    RangeCase{
                        "RowsInEitherOrder", 1, 2, 1, 0, 1, 1, 4, 3, {".. .. .. ..", ".. 10 20 ..", ".. 11 21 .."}},
                    RangeCase{"LeftAfterRightSelectsNothing", 2, 1, 0, 1, 0, 0, 3, 2, {".. .. ..", ".. .. .."}},
                    RangeCase{"CutAtTheSourceEdges", 2, 9, 1, 7, 0, 0, 3, 3, {"21 31 ..", "22 32 ..", ".. .. .."}},
                    RangeCase{"CutAtTheDestinationEdges", 0, 3, 0, 2, 1, 1, 3, 2, {".. .. ..", ".. 00 10"}},
                    RangeCase{"DestinationColumnBeyondTheRight", 0, 3, 0, 2, 3, 0, 3, 2, {".. .. ..", ".. .. .."}},
                    RangeCase{"DestinationRowBeyondTheBottom", 0, 3, 0, 2, 0, 2, 3, 2, {".. .. ..", ".. .. .."}},
                    // Raising left and top to 0 does not move the destination.
                    RangeCase{"ClippedStartStillLandsAtTheDestination",
                              -3,
                              1,
                              -1,
                              0,
                              3,
                              1,
                              6,
                              2,
                              {".. .. .. .. .. ..", ".. .. .. 00 10 .."}},
                    // Columns left of the destination pile up on its first column; the last one stays.
                    RangeCase{"NegativeDestinationColumn", 0, 3, 0, 0, -2, 0, 3, 1, {"20 30 .."}},
                    RangeCase{"NegativeDestinationRow", 0, 0, 0, 2, 0, -1, 1, 2, {"01", "02"}},
                    RangeCase{"ExtremeBoundsStayInRange",
                              INT_MIN,
                              INT_MAX,
                              INT_MAX,
                              INT_MIN,
                              INT_MIN,
                              0,
                              2,
                              3,
                              {"30 ..", "31 ..", "32 .."}},
                    RangeCase{"LeftAtTheLimitSelectsNothing", INT_MAX, 3, 0, 2, INT_MIN, 0, 2, 2, {".. ..", ".. .."}},
                    RangeCase{"ExtremeDestinationCopiesNothing",
                              INT_MIN,
                              INT_MAX,
                              INT_MIN,
                              INT_MAX,
                              INT_MAX,
                              INT_MAX,
                              2,
                              2,
                              {".. ..", ".. .."}}),
    [](const testing::TestParamInfo<RangeCase>& testParam) { return std::string(testParam.param.name); });

// The copy runs column by column from the left into the same image. Column 1 takes column 0, then
// column 2 takes the already-overwritten column 1, and so on, so each row's first pixel spreads
// across the row.
TEST(CopyRange, OntoItselfOneColumnRightSpreadsEachRowsFirstPixel) {
    BmpImage image;
    FillWithSourcePixels(image, 4, 2);
    corvane::CopyPixelRange(image, 0, 2, 0, 1, image, 1, 0);
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"00 00 00 00", "01 01 01 01"}));
}

TEST(CopyRange, UnlessColorLeavesTransparentSpotsAsTheyWere) {
    // Source (0, 0) below is given the transparent colour's blue, green and red with another
    // alpha. Columns 0 to 5 are cut to 0 to 2, and the rows are given as 1 then 0. The block lands
    // at (1, 1), so source (0, 0) and (2, 1) leave ".." cells.
    const Pixel transparent = SourcePixel(2, 1);
    BmpImage source, destination;
    FillWithSourcePixels(source, 3, 2);
    source.PixelAt(0, 0) = Pixel{2, 1, 200, 1};  // transparent whatever its alpha
    FillUntouched(destination, 4, 3);
    // Source (1, 1) differs from the transparent colour in blue only and is copied.
    corvane::CopyPixelRangeUnlessColor(source, 0, 5, 1, 0, destination, 1, 1, transparent);
    EXPECT_EQ(Picture(destination), (std::vector<std::string>{".. .. .. ..", ".. .. 10 20", ".. 01 11 .."}));
}

}  // namespace CORVANE_TEST_FILE
