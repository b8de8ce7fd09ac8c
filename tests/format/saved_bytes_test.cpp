// Files are little-endian whatever the host: a picture saved here has exactly the bytes of the
// reference files in tests/data/saved, which were saved from the same picture on an x86-64 host,
// and those files read back here as they were written. Should the written form ever change on
// purpose, replace the references with the files this picture saves on an x86-64 host.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr int kWidth = 5;  // an odd width pads the rows at every depth but 32
constexpr int kHeight = 3;

Pixel PictureColor(int column, int row) {
    return Pixel{static_cast<std::uint8_t>(50 * column + 7 * row), static_cast<std::uint8_t>(200 - 31 * row),
                 static_cast<std::uint8_t>(17 + 45 * column * row), static_cast<std::uint8_t>(10 * column + row + 1)};
}

// Every header field of several bytes, the masks and the pixel words carry distinct bytes.
void MakePicture(BmpImage& image, int depth) {
    ASSERT_TRUE(image.SetBitDepth(depth));
    ASSERT_TRUE(image.SetSize(kWidth, kHeight));
    image.SetResolutionDpi(300, 54321);
    for (int column = 0; column < kWidth; ++column) {
        for (int row = 0; row < kHeight; ++row) image.PixelAt(column, row) = PictureColor(column, row);
    }
}

std::string ReferencePath(int depth) { return TestDataPath("saved/depth" + std::to_string(depth) + ".bmp"); }

class SavedBytes : public testing::TestWithParam<int> {};

TEST_P(SavedBytes, EqualTheReferenceSavedOnALittleEndianHost) {
    TempDir folder;
    BmpImage image;
    MakePicture(image, GetParam());
    const Bytes reference = ReadFileBytes(ReferencePath(GetParam()));
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(SaveToBytes(image, folder), reference);
}

TEST_P(SavedBytes, TheReferenceReadsBackAndSavesUnchanged) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.Load(ReferencePath(GetParam()).c_str()));
    EXPECT_EQ(image.BitDepth(), GetParam());
    EXPECT_EQ(image.Width(), kWidth);
    EXPECT_EQ(image.Height(), kHeight);
    EXPECT_EQ(image.HorizontalDpi(), 299);  // 300 dpi is stored as 11811 pixels per metre
    EXPECT_EQ(image.VerticalDpi(), 54320);
    EXPECT_EQ(SaveToBytes(image, folder), ReadFileBytes(ReferencePath(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Depths, SavedBytes, testing::Values(1, 4, 8, 16, 24, 32),
                         [](const testing::TestParamInfo<int>& testParam) {
                             return "depth" + std::to_string(testParam.param);
                         });

TEST(SavedBytes, TrueColourReferencesHoldThePictureByteForByte) {
    for (int depth : {24, 32}) {
        BmpImage image;
        ASSERT_TRUE(image.Load(ReferencePath(depth).c_str()));
        for (int column = 0; column < kWidth; ++column) {
            for (int row = 0; row < kHeight; ++row) {
                Pixel expected = PictureColor(column, row);
                if (depth == 24) expected.alpha = 0;
                EXPECT_EQ(image.GetPixel(column, row), expected) << depth << " bits, " << column << "," << row;
            }
        }
    }
}

}  // namespace CORVANE_TEST_FILE
