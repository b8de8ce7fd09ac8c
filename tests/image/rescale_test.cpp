/*
 * Tests Rescale, which resizes a BmpImage by a mode letter and a number, together with the pixel
 * limit set by SetPixelLimit. Parameterised cases check the size each mode gives and that a
 * successful result is 24-bit with no colour table. Refused calls must answer false and leave the
 * size, depth, table and sample pixels as Snapshot recorded them. The remaining tests pin down
 * exact pixel values: neighbours blended by their weights and truncated, alpha cleared except at
 * the bottom-right corner, and the resolution fields after the copy. PixelLimitGuard sets a limit
 * for one test and resets it to 0 when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <corvane/bmp_image.h>
#include <corvane/rescale.h>

#include "pixels.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using corvane::Rescale;

namespace CORVANE_TEST_FILE {

using testing_support::kWhite;

// Blue = column, green = row, red and alpha fixed: every pixel distinct.
Pixel CoordinatePixel(int column, int row, std::uint8_t alpha = 5) {
    // Red is fixed at 90 and alpha defaults to 5, so tests can tell a kept alpha from a cleared
    // one.
    return Pixel{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), 90, alpha};
}

void FillWithCoordinatePixels(BmpImage& image, int width, int height) {
    ASSERT_TRUE(image.SetSize(width, height));
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) image.PixelAt(column, row) = CoordinatePixel(column, row);
    }
}

void FillWith(BmpImage& image, int width, int height, Pixel pixel) {
    ASSERT_TRUE(image.SetSize(width, height));
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) image.PixelAt(column, row) = pixel;
    }
}

// Rescale must leave such an image exactly as it was when it answers false.
struct Snapshot {
    int width, height, depth;
    Pixel firstColor, lastPixel, somePixel;

    // GetPixel(1, 2) requires images at least 2 wide and 3 high; every refused case meets that.
    static Snapshot Of(const BmpImage& image) {
        return {image.Width(),
                image.Height(),
                image.BitDepth(),
                image.GetColor(0),
                image.GetPixel(image.Width() - 1, image.Height() - 1),
                image.GetPixel(1, 2)};
    }
    // The defaulted comparison compares every field, including the three pixels.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A depth-8 image with a changed colour table and distinct pixels.
void MakeRecognisableImage(BmpImage& image, int width, int height) {
    // Depth 8 and a changed entry 0 let Snapshot's firstColor and HasColorTable show that a
    // refusal kept the table.
    ASSERT_TRUE(image.SetBitDepth(8));
    ASSERT_TRUE(image.SetColor(0, Pixel{1, 2, 3, 4}));
    FillWithCoordinatePixels(image, width, height);
}

class PixelLimitGuard {
public:
    // The limit is global, and the destructor sets 0, meaning no limit, so a later test is not
    // refused. Copying is deleted so each limit is reset exactly once.
    explicit PixelLimitGuard(std::uint64_t limit) { corvane::SetPixelLimit(limit); }
    ~PixelLimitGuard() { corvane::SetPixelLimit(0); }
    PixelLimitGuard(const PixelLimitGuard&) = delete;
    PixelLimitGuard& operator=(const PixelLimitGuard&) = delete;
};

// newWidth and newHeight are the size expected after Rescale(mode, newDimension) on a width by
// height image.
struct SizeCase {
    int width, height;
    char mode;
    int newDimension;
    int newWidth, newHeight;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " " << c.mode << " " << c.newDimension;
}

class RescaleSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RescaleSize, GivesTheSizeOfTheDoubleArithmetic) {
    const SizeCase& c = GetParam();
    BmpImage image;
    ASSERT_TRUE(image.SetSize(c.width, c.height));
    ASSERT_TRUE(image.SetBitDepth(4));
    // Starting from a 4-bit image shows that the result always comes back at 24 bits without a
    // table.
    ASSERT_TRUE(Rescale(image, c.mode, c.newDimension));
    EXPECT_EQ(image.Width(), c.newWidth);
    EXPECT_EQ(image.Height(), c.newHeight);
    EXPECT_EQ(image.BitDepth(), 24);
    EXPECT_FALSE(image.HasColorTable());
}

// P takes a percentage: 250 times 0.37 is 92.5, which truncates to 92, and 10 gives 3.7, so 3. W
// sets the width and scales the height, so 100 by 50 to width 25 gives height 12.5, truncated to
// 12. H works the other way. F sets the larger side; for 7 by 7 at 61, the width is 61 / 7 * 7,
// just below 61, so 60. Any side that comes out below 1 becomes 1. Lower-case letters act like
// upper-case ones.
INSTANTIATE_TEST_SUITE_P(Modes, RescaleSize,
                         testing::Values(SizeCase{250, 10, 'P', 37, 92, 3}, SizeCase{250, 10, 'p', 37, 92, 3},
                                         SizeCase{3, 3, 'P', 10, 1, 1}, SizeCase{3, 3, 'P', 0, 1, 1},
                                         SizeCase{3, 3, 'P', -50, 1, 1}, SizeCase{100, 50, 'W', 25, 25, 12},
                                         SizeCase{100, 50, 'w', 25, 25, 12}, SizeCase{100, 50, 'H', 25, 50, 25},
                                         SizeCase{100, 50, 'h', 25, 50, 25},
                                         // 49 / 3 * 15 comes to 244.99999999999997: the division goes first.
                                         SizeCase{3, 15, 'W', 49, 49, 244}, SizeCase{640, 480, 'F', 100, 100, 75},
                                         SizeCase{480, 640, 'f', 100, 75, 100},
                                         SizeCase{7, 7, 'F', 61, 60, 61},  // a square takes the height route
                                         SizeCase{100, 50, 'W', 0, 1, 1}, SizeCase{100, 50, 'H', -5, 1, 1},
                                         SizeCase{400, 1, 'W', 10, 10, 1},  // a very flat aspect ratio
                                         // 100000 x -30000 leaves the 32-bit range; counted in 64 bits it is below 1.
                                         SizeCase{100000, 1, 'P', -30000, 1, 1}));

struct RefusedCase {
    const char* name;
    int width, height;
    char mode;
    int newDimension;
    std::uint64_t pixelLimit;  // 0: none
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RescaleRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(RescaleRefused, AnswersFalseAndLeavesTheImageAsItWas) {
    const RefusedCase& c = GetParam();
    BmpImage image;
    MakeRecognisableImage(image, c.width, c.height);
    const Snapshot before = Snapshot::Of(image);
    // The guard is made after the snapshot and is reset at scope end, even when an expectation
    // fails.
    const PixelLimitGuard limit(c.pixelLimit);
    EXPECT_FALSE(Rescale(image, c.mode, c.newDimension));
    EXPECT_TRUE(Snapshot::Of(image) == before);
    EXPECT_TRUE(image.HasColorTable());
}

// GridBeyondThePixelLimit grows 10 by 10 to 20 by 20, which is 400 pixels against a limit of 399.
// PercentageBeyondThirtyTwoBits would be 42950000 by 2577. CopyCannotBeMade gives a 5 by 5 result
// within a limit of 50, but the 100-pixel source exceeds it. HeightBeyondAnInt needs a height of 2
// times INT_MAX.
INSTANTIATE_TEST_SUITE_P(Cases, RescaleRefused,
                         testing::Values(RefusedCase{"UnknownMode", 4, 3, 'x', 100, 0},
                                         RefusedCase{"UnknownUpperCaseMode", 4, 3, 'Q', 100, 0},
                                         RefusedCase{"NullCharacterMode", 4, 3, '\0', 100, 0},
                                         RefusedCase{"NonAsciiMode", 4, 3, static_cast<char>(0xF0), 100, 0},
                                         RefusedCase{"HeightBeyondAnInt", 2, 4, 'W', INT_MAX, 0},
                                         RefusedCase{"GridBeyondMemory", 2, 3, 'H', INT_MAX, 0},
                                         RefusedCase{"GridBeyondThePixelLimit", 10, 10, 'P', 200, 399},
                                         // 50000 x 85900 wraps to a small width in 32 bits; the true width is 42950000.
                                         RefusedCase{"PercentageBeyondThirtyTwoBits", 50000, 3, 'P', 85900, 1000000},
                                         RefusedCase{"CopyCannotBeMade", 10, 10, 'P', 50, 50}),
                         [](const testing::TestParamInfo<RefusedCase>& testParam) {
                             // Each case is named in the test output.
                             return std::string(testParam.param.name);
                         });

TEST(Rescale, CopyingStoresTheDefaultResolutionWhateverTheMode) {
    for (char mode : {'P', 'x'}) {
        BmpImage image;
        FillWithCoordinatePixels(image, 3, 2);
        image.SetResolutionDpi(0, 72);
        ASSERT_EQ(image.XPelsPerMeter(), 0);
        // The result is ignored: mode 'x' answers false, yet the resolution expected below still
        // changes, so the copy is made before the mode is checked.
        Rescale(image, mode, 100);
        // The zero x field becomes 3780 per metre, about 96 dpi. The y field, already set from 72
        // dpi to 2834, is kept.
        EXPECT_EQ(image.XPelsPerMeter(), 3780) << mode;
        EXPECT_EQ(image.YPelsPerMeter(), 2834) << mode << ": a set field is not rewritten from the copy";
    }
}

TEST(Rescale, FullPercentageKeepsColoursAndClearsAlphaButTheCorners) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        BmpImage image;
        // Pixels are filled after the depth is set, so each depth starts from the same colours.
        ASSERT_TRUE(image.SetBitDepth(depth));
        FillWithCoordinatePixels(image, 4, 3);
        ASSERT_TRUE(Rescale(image, 'P', 100));
        EXPECT_EQ(image.BitDepth(), 24);
        EXPECT_FALSE(image.HasColorTable());
        ASSERT_EQ(image.Width(), 4);
        ASSERT_EQ(image.Height(), 3);
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row) {
                const bool corner = column == 3 && row == 2;
                // Only the bottom-right pixel keeps its alpha of 5; every other pixel comes back
                // with alpha 0.
                EXPECT_EQ(image.GetPixel(column, row), CoordinatePixel(column, row, corner ? 5 : 0))
                    << "depth " << depth << " at " << column << "," << row;
            }
        }
    }
}

TEST(Rescale, UpscaledRedRampTruncatesItsSums) {
    BmpImage image;
    FillWith(image, 2, 2, Pixel{0, 0, 0, 0});
    image.PixelAt(1, 1) = Pixel{0, 0, 255, 0};
    // Width 3 from 2 makes the sample step 0.5. Pixel (1, 1) samples (0.5, 0.5) and gets 255 / 4 =
    // 63.75, truncated to 63. Pixel (2, 1) samples (1, 0.5) and gets 127.5, truncated to 127.
    ASSERT_TRUE(Rescale(image, 'W', 3));
    ASSERT_EQ(image.Height(), 3);
    const int expectedRed[3][3] = {{0, 0, 0}, {0, 63, 127}, {0, 127, 255}};  // 63.75 and 127.5 truncated
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(image.GetPixel(column, row),
                      (Pixel{0, 0, static_cast<std::uint8_t>(expectedRed[row][column]), 0}))
                << column << "," << row;
        }
    }
}

// Six different source pixels, grown from 3 by 2 to 5 by 3: every x is a half step (0, 0.5, 1, 1.5)
// and every y is 0 or 0.5, so each weight is 0, 1/4, 1/2 or 1 and every sum is exact before it is
// truncated. Where only one fraction is 0.5 (row 0, and columns 0 and 2 of row 1) the right and the
// lower neighbour carry different weights, so reading one in place of the other changes the pixel.
TEST(Rescale, GrownPictureBlendsEachNeighbourWhereItLies) {
    // Every pixel has alpha 9 except the corner f, whose 33 is the only alpha expected to survive.
    const Pixel a{0, 200, 10, 9}, b{61, 30, 21, 9}, c{130, 255, 250, 9};  // row 0
    const Pixel d{255, 7, 100, 9}, e{90, 120, 3, 9}, f{17, 64, 77, 33};   // row 1
    BmpImage image;
    ASSERT_TRUE(image.SetSize(3, 2));
    const Pixel source[2][3] = {{a, b, c}, {d, e, f}};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) image.PixelAt(column, row) = source[row][column];
    }
    ASSERT_TRUE(Rescale(image, 'W', 5));
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 3);
    // Row 0: a, (a+b)/2, b, (b+c)/2, c. Row 1: (a+d)/2, (a+b+d+e)/4, (b+e)/2, (b+c+e+f)/4, (c+f)/2.
    // Row 2: d, (d+e)/2, e, (e+f)/2, f. Blue, green, red; only the corner keeps an alpha.
    const Pixel expected[3][5] = {
        {{0, 200, 10, 0}, {30, 115, 15, 0}, {61, 30, 21, 0}, {95, 142, 135, 0}, {130, 255, 250, 0}},
        {{127, 103, 55, 0}, {101, 89, 33, 0}, {75, 75, 12, 0}, {74, 117, 87, 0}, {73, 159, 163, 0}},
        {{255, 7, 100, 0}, {172, 63, 51, 0}, {90, 120, 3, 0}, {53, 92, 40, 0}, {17, 64, 77, 33}},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(image.GetPixel(column, row), expected[row][column]) << column << "," << row;
        }
    }
}

// A white source rescaled: wherever the weights' rounding leaves a sum just below 255 it truncates
// to 254, and blue, summed in another order than green and red, can land on the other side.
TEST(Rescale, UniformWhiteShowsTheOrderOfEachSum) {
    struct Spot {
        int column, row;
        Pixel pixel;
    };
    struct Case {
        int width, height, newWidth;
        std::vector<Spot> notWhite;
    };
    // The 3 by 5 source grows to 4 by 6, and the 2 by 4 source to 4 by 8, so spot (2, 5) lies
    // inside the second result.
    const Case cases[] = {
        {3, 5, 4, {{2, 2, {254, 255, 255, 0}}, {2, 3, {255, 254, 254, 0}}, {2, 4, {254, 255, 255, 0}}}},
        {2,
         4,
         4,
         {{0, 1, {254, 254, 254, 0}},
          {1, 2, {255, 254, 254, 0}},
          {2, 1, {254, 254, 254, 0}},
          {2, 5, {254, 254, 254, 0}},
          {3, 1, {254, 254, 254, 0}} /* last column */}},
    };
    for (const Case& c : cases) {
        BmpImage image;
        FillWith(image, c.width, c.height, Pixel{255, 255, 255, 9});
        ASSERT_TRUE(Rescale(image, 'W', c.newWidth));
        for (int column = 0; column < image.Width(); ++column) {
            for (int row = 0; row < image.Height(); ++row) {
                const bool corner = column == image.Width() - 1 && row == image.Height() - 1;
                // Pixels not listed are white with alpha 0, except the corner, which keeps the
                // source's alpha of 9.
                Pixel expected = corner ? Pixel{255, 255, 255, 9} : kWhite;
                for (const Spot& spot : c.notWhite) {
                    if (spot.column == column && spot.row == row) expected = spot.pixel;
                }
                EXPECT_EQ(image.GetPixel(column, row), expected)
                    << c.width << "x" << c.height << " at " << column << "," << row;
            }
        }
    }
}

TEST(Rescale, OneColumnOrOneRowResultsSampleTheLastColumnOrRow) {
    struct Case {
        int width, height;
        char mode;
        int newDimension;
        bool column;  // the result is one column (else one row)
    };
    // The source's last column (or row) holds red 0, 10, ..., 90; the others red 255.
    for (const Case& c : {Case{2, 10, 'W', 1, true}, Case{10, 2, 'H', 1, false}}) {
        BmpImage image;
        FillWith(image, c.width, c.height, Pixel{0, 0, 255, 0});
        // Only index 9, the source corner, has alpha 3, so only the last sample keeps an alpha.
        for (int index = 0; index < 10; ++index) {
            const Pixel ramp{0, 0, static_cast<std::uint8_t>(index * 10),
                             index == 9 ? std::uint8_t{3} : std::uint8_t{0}};
            if (c.column)
                image.PixelAt(1, index) = ramp;
            else
                image.PixelAt(index, 1) = ramp;
        }
        ASSERT_TRUE(Rescale(image, c.mode, c.newDimension));
        // Width 1 from 2 scales 10 rows to 5, and height 1 from 2 scales 10 columns to 5.
        ASSERT_EQ(image.Width() * image.Height(), 5);
        // Samples at 0, 2.25, 4.5, 6.75 and 9: 22.5 and 67.5 truncate.
        const int expectedRed[5] = {0, 22, 45, 67, 90};
        for (int index = 0; index < 5; ++index) {
            const Pixel pixel = c.column ? image.GetPixel(0, index) : image.GetPixel(index, 0);
            EXPECT_EQ(pixel, (Pixel{0, 0, static_cast<std::uint8_t>(expectedRed[index]),
                                    index == 4 ? std::uint8_t{3} : std::uint8_t{0}}))
                << c.mode << " sample " << index;
        }
    }
}

TEST(Rescale, OnePixelResultIsTheSourceCornerWithItsAlpha) {
    BmpImage image;
    FillWithCoordinatePixels(image, 3, 3);
    // 3 times 0.1 is 0.3 on each side, so the result is raised to 1 by 1.
    ASSERT_TRUE(Rescale(image, 'P', 10));
    ASSERT_EQ(image.Width(), 1);
    ASSERT_EQ(image.Height(), 1);
    // That pixel is the bottom-right source pixel with its alpha of 5.
    EXPECT_EQ(image.GetPixel(0, 0), CoordinatePixel(2, 2));
}

TEST(Rescale, SourceOnePixelAcrossStretchesIntoConstantLines) {
    struct Case {
        int width, height;
        char mode;
        int newDimension;
    };
    for (const Case& c : {Case{1, 3, 'W', 4}, Case{3, 1, 'H', 4}}) {
        BmpImage image;
        FillWithCoordinatePixels(image, c.width, c.height);
        ASSERT_TRUE(Rescale(image, c.mode, c.newDimension));
        // A 1 by 3 source at width 4 becomes 4 by 12, and a 3 by 1 source at height 4 becomes 12
        // by 4.
        const bool tall = c.width == 1;
        ASSERT_EQ(tall ? image.Width() : image.Height(), 4);
        const int lines = tall ? image.Height() : image.Width();
        ASSERT_EQ(lines, 12);
        for (int line = 0; line < lines; ++line) {
            const Pixel first = tall ? image.GetPixel(0, line) : image.GetPixel(line, 0);
            for (int across = 1; across < 4; ++across) {
                const Pixel other = tall ? image.GetPixel(across, line) : image.GetPixel(line, across);
                // Only colours are compared, because the corner pixel's alpha differs from the
                // others.
                EXPECT_EQ(other.red, first.red);
                EXPECT_EQ(other.green, first.green);
                EXPECT_EQ(other.blue, first.blue);
            }
        }
    }
}

}  // namespace CORVANE_TEST_FILE
