// Size checks that matter in a 32-bit address space: grids whose bytes do not fit it and rows whose
// size, taken as a size_t there, would wrap to a small number.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr bool kThirtyTwoBitAddresses = sizeof(void*) == 4;

const Pixel kMarked{1, 2, 3, 4};

// A 2 by 2 image with one recognisable pixel, to see that a refused size changes nothing.
void MakeMarked(BmpImage& image) {
    ASSERT_TRUE(image.SetSize(2, 2));
    image.PixelAt(1, 1) = kMarked;
}

struct GridCase {
    const char* name;
    std::int32_t width, height;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.width << " x " << c.height; }

class GridAboveAddressSpace : public testing::TestWithParam<GridCase> {};

TEST_P(GridAboveAddressSpace, SetSizeAndLoadRefuseIt) {
    if constexpr (!kThirtyTwoBitAddresses) {
        GTEST_SKIP() << "a 64-bit address space holds these grids; the 32-bit cross build runs this test";
    }
    const GridCase& c = GetParam();
    BmpImage image;
    MakeMarked(image);
    EXPECT_FALSE(image.SetSize(c.width, c.height));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.GetPixel(1, 1), kMarked);

    // At 1 bit the rows stay small, so only the grid can be refused.
    TempDir folder;
    BmpFields fields;
    fields.bitCount = 1;
    fields.offBits = 62;
    fields.width = c.width;
    fields.height = c.height;
    EXPECT_FALSE(LoadBytes(image, folder, BuildBmp(fields, Bytes(64, 0xA5))));
    EXPECT_TRUE(IsFallbackState(image));
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridAboveAddressSpace,
    testing::Values(GridCase{"bytesWrapToZero", 32768, 32768},      // 2^30 pixels, 2^32 bytes
                    GridCase{"pixelCountWraps", 65536, 65537},      // 2^32 + 65536 pixels
                    GridCase{"oneTallColumn", 1, 1073741824},       // 2^32 bytes in one column
                    GridCase{"aboveLargestObject", 30000, 20000}),  // 2.4 GB: fits size_t, not ptrdiff_t
    [](const testing::TestParamInfo<GridCase>& testParam) { return std::string(testParam.param.name); });

struct RowCase {
    const char* name;
    std::int32_t width;
    std::uint16_t bitCount;
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.width << " pixels at " << c.bitCount << " bits"; }

class RowAboveSizeMax : public testing::TestWithParam<RowCase> {};

// Refused on every host; in a 32-bit address space these row sizes would wrap to a tiny buffer.
TEST_P(RowAboveSizeMax, LoadRefusesTheFile) {
    const RowCase& c = GetParam();
    TempDir folder;
    BmpFields fields;
    fields.width = c.width;
    fields.bitCount = c.bitCount;
    fields.compression = c.bitCount == 16 ? 3 : 0;
    fields.offBits = c.bitCount == 16 ? 66 : 54;
    BmpImage image;
    MakeMarked(image);
    EXPECT_FALSE(LoadBytes(image, folder, BuildBmp(fields, Bytes(64, 0x5A))));
    EXPECT_TRUE(IsFallbackState(image));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowAboveSizeMax,
    testing::Values(RowCase{"thirtyTwoBitRowOf4GiB", 0x40000000, 32},      // 2^32 bytes: wraps to 0
                    RowCase{"trueColourRowWrapsToTwo", 0x55555556, 24},    // 2^32 + 2 bytes
                    RowCase{"sixteenBitRowWrapsToFour", 0x7FFFFFFF, 16}),  // 2^32 - 2 data bytes, stored in 2^32
    [](const testing::TestParamInfo<RowCase>& testParam) { return std::string(testParam.param.name); });

}  // namespace CORVANE_TEST_FILE
