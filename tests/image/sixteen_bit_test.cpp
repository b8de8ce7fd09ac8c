/*
 * Checks how BmpImage reads and writes 16-bit pixels: each reading test builds a BMP in memory
 * with BuildBmp, loads it through LoadBytes in a TempDir and compares GetPixel results, and the
 * writing tests save an image and inspect its bytes or load it back. Without masks (compression 0)
 * the expected values read words as 5-5-5 with the top bit unused. With compression 3 the three
 * masks give each field its own place and width. A field's bits land at the top of its byte and
 * the low bits stay zero. Pixel values are listed blue, green, red, alpha.
 */
#include <gtest/gtest.h>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "pixels.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// A one-pixel 16-bit file holding `word`; with masks, the three masks follow the headers.
Bytes OneWordFile(std::uint16_t word, bool withMasks, std::uint16_t red = 0xF800, std::uint16_t green = 0x07E0,
                  std::uint16_t blue = 0x001F) {
    BmpFields fields;
    fields.bitCount = 16;
    // Compression 3 means masks follow the headers, so pixel data starts at 54 + 12 = 66, after
    // three 4-byte masks; without them it starts right at 54.
    fields.compression = withMasks ? 3 : 0;
    fields.offBits = withMasks ? 66 : 54;
    Bytes body;
    if (withMasks) {
        AppendLittleEndian32(body, red);
        AppendLittleEndian32(body, green);
        AppendLittleEndian32(body, blue);
    }
    AppendLittleEndian16(body, word);
    // Two zero bytes pad the one-word row out to four bytes.
    AppendLittleEndian16(body, 0);
    return BuildBmp(fields, body);
}

struct WordCase {
    const char* name;
    bool withMasks;
    std::uint16_t word;
    Pixel expected;
};

class SixteenBitWords : public testing::TestWithParam<WordCase> {};

TEST_P(SixteenBitWords, DecodeToTheTopBitsOfEachByte) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, OneWordFile(GetParam().word, GetParam().withMasks)));
    EXPECT_EQ(image.BitDepth(), 16);
    EXPECT_EQ(image.GetPixel(0, 0), GetParam().expected);
}

// Reading shifts each field up to eight bits without repeating its top bits, so five set bits give
// 248, not 255. For fieldsCB26, 1100 1011 0010 0110 splits under 5-6-5 into red 11001 = 25, giving
// 200, green 011001 = 25, giving 100, and blue 00110 = 6, giving 48. In rgb8000 only the unused
// top bit is set.
INSTANTIATE_TEST_SUITE_P(Cases, SixteenBitWords,
                         testing::Values(WordCase{"rgb7FFF", false, 0x7FFF, {248, 248, 248, 0}},
                                         WordCase{"rgb8000", false, 0x8000, {0, 0, 0, 0}},
                                         WordCase{"rgb0421", false, 0x0421, {8, 8, 8, 0}},
                                         WordCase{"rgb7C00", false, 0x7C00, {0, 0, 248, 0}},
                                         WordCase{"fieldsFFFF", true, 0xFFFF, {248, 252, 248, 0}},
                                         WordCase{"fields0020", true, 0x0020, {0, 4, 0, 0}},
                                         WordCase{"fields0040", true, 0x0040, {0, 8, 0, 0}},
                                         WordCase{"fieldsCB26", true, 0xCB26, {48, 100, 200, 0}}),
                         [](const testing::TestParamInfo<WordCase>& testParam) {
                             // Each case's name becomes its test name suffix.
                             return std::string(testParam.param.name);
                         });

TEST(SixteenBit, UnusualMasksUseTheirOwnWidths) {
    TempDir folder;
    BmpImage image;
    // Red 8 bits, green 8 bits, blue absent.
    ASSERT_TRUE(LoadBytes(image, folder, OneWordFile(0xA55A, true, 0xFF00, 0x00FF, 0)));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0x5A, 0xA5, 0}));
    // A 4-bit field fills the top four bits.
    ASSERT_TRUE(LoadBytes(image, folder, OneWordFile(0x000F, true, 0xF000, 0x0F00, 0x000F)));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0xF0, 0, 0, 0}));
}

// Fields wider than 8 bits keep their top 8 bits; fields in an unusual order or position each use
// their own place and width. Word 0x0ABC and its neighbours, bit by bit: 0000 1010 1011 1100.
TEST(SixteenBit, WideAndRearrangedFieldsKeepTheirTopBits) {
    struct Case {
        std::uint16_t red, green, blue, word;
        Pixel expected;  // blue, green, red
    };
    const Case cases[] = {
        {0x0FFF, 0xF000, 0, 0x0ABC, {0, 0, 0xAB, 0}},     // 12-bit red below a 4-bit green, no blue
        {0x0FFF, 0xF000, 0, 0x5ABC, {0, 0x50, 0xAB, 0}},  // the 4-bit green fills the byte's top bits
        {0xFFFF, 0, 0x0FFF, 0x0ABC, {0xAB, 0, 0x0A, 0}},  // a 16-bit field overlapping another
        {0, 0x01FF, 0xFE00, 0x0ABC, {10, 0x5E, 0, 0}},  // 9 bits 0 1011 1100 -> 0101 1110; 7 bits 000 0101 -> 0000 1010
    };
    TempDir folder;
    for (const Case& c : cases) {
        BmpImage image;
        ASSERT_TRUE(LoadBytes(image, folder, OneWordFile(c.word, true, c.red, c.green, c.blue)));
        EXPECT_EQ(image.GetPixel(0, 0), c.expected)
            << std::hex << c.red << " " << c.green << " " << c.blue << " " << c.word;
    }
}

// The body begins right after the first 54 bytes, so the masks sit inside the 108-byte header, and
// the resize fills the rest of it with 0x99 up to offBits 122. The red mask 0x7C00 then reads word
// 0x7C00 as red 248.
TEST(SixteenBit, MasksStayAtOffset54AfterALongerHeader) {
    TempDir folder;
    BmpFields fields;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.infoSize = 108;
    fields.offBits = 122;
    Bytes body;
    AppendLittleEndian32(body, 0x7C00);
    AppendLittleEndian32(body, 0x03E0);
    AppendLittleEndian32(body, 0x001F);
    body.resize(122 - 54, 0x99);
    AppendLittleEndian16(body, 0x7C00);
    AppendLittleEndian16(body, 0);
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, body)));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0, 248, 0}));
}

// Three 2-byte words make 6 bytes, padded to the next multiple of four, 8. Rows are stored bottom
// first, so the first row in the body is image row 1. If the 0xFFFF padding were read as a pixel,
// row 0 would start two bytes early.
TEST(SixteenBit, RowsOfOddWidthCarryTwoPaddingBytes) {
    TempDir folder;
    BmpFields fields;
    fields.bitCount = 16;
    fields.width = 3;
    fields.height = 2;
    Bytes body;
    for (std::uint16_t word : {0x001F, 0x03E0, 0x7C00}) AppendLittleEndian16(body, word);  // image row 1
    AppendLittleEndian16(body, 0xFFFF);                                                    // padding
    for (std::uint16_t word : {0x7C00, 0x03E0, 0x001F}) AppendLittleEndian16(body, word);  // image row 0
    AppendLittleEndian16(body, 0xFFFF);
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, body)));
    EXPECT_EQ(image.GetPixel(0, 1), (Pixel{248, 0, 0, 0}));
    EXPECT_EQ(image.GetPixel(2, 1), (Pixel{0, 0, 248, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0, 248, 0}));
    EXPECT_EQ(image.GetPixel(1, 0), (Pixel{0, 248, 0, 0}));
}

TEST(SixteenBit, AfterTheDataEndsEveryPixelRepeatsTheLastCompleteWord) {
    TempDir folder;
    BmpFields fields;
    fields.bitCount = 16;
    fields.width = 2;
    fields.height = 2;
    struct Case {
        Bytes data;
        Pixel everyPixel;
    };
    // A 2×2 picture needs 8 bytes. Each body here is shorter, so every pixel past the end takes
    // the last complete word, 0x001F (blue 248), or stays kWhite when not one word was complete.
    const Case cases[] = {
        {{0x1F, 0x00}, {248, 0, 0, 0}},        // only the first word of the bottom row
        {{0x1F, 0x00, 0xE0}, {248, 0, 0, 0}},  // the second word is cut in two
        {{}, kWhite},                          // no word at all
        {{0xE0}, kWhite},                      // not even one complete word
    };
    for (const Case& c : cases) {
        BmpImage image;
        ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, c.data))) << c.data.size();
        for (int column = 0; column < 2; ++column) {
            for (int row = 0; row < 2; ++row) EXPECT_EQ(image.GetPixel(column, row), c.everyPixel) << c.data.size();
        }
    }
}

TEST(SixteenBit, WrittenFilesAre565WithMasksAndPadding) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(16));
    ASSERT_TRUE(image.SetSize(3, 2));
    // Writing drops the low bits and alpha: red 200 >> 3 = 25, green 100 >> 2 = 25 and blue 50 >>
    // 3 = 6 give (25 << 11) | (25 << 5) | 6 = 0xCB26.
    image.PixelAt(0, 1) = Pixel{50, 100, 200, 9};
    image.PixelAt(1, 1) = Pixel{0, 0, 8, 0};
    image.PixelAt(2, 1) = Pixel{0, 4, 0, 0};
    const Bytes bytes = SaveToBytes(image, folder);
    // 82 bytes = 54 header bytes + 12 mask bytes + two rows of three words, each padded from 6 to
    // 8 bytes.
    ASSERT_EQ(bytes.size(), 82u);
    // The written masks are 5-6-5, 0xF800, 0x07E0 and 0x001F, each as four little-endian bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.begin() + 66),
              (Bytes{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
    // Bottom row (image row 1) first: 0xCB26, 0x0800, 0x0020, then two padding bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 66, bytes.begin() + 74), (Bytes{0x26, 0xCB, 0x00, 0x08, 0x20, 0x00, 0, 0}));
    // Image row 0 keeps the pixels SetSize gave it, and they are written as 0xFFFF words.
    EXPECT_EQ(Bytes(bytes.begin() + 74, bytes.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
}

TEST(SixteenBit, SavedColoursComeBackAtTheirStoredPrecision) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(16));
    ASSERT_TRUE(image.SetSize(2, 1));
    image.PixelAt(0, 0) = Pixel{50, 100, 200, 77};
    image.PixelAt(1, 0) = Pixel{255, 255, 255, 0};
    const std::string path = folder.File("565.bmp");
    ASSERT_TRUE(image.Save(path.c_str()));
    BmpImage loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    // Loading shifts the stored fields back up, so 50 comes back as 48, and 255 as 248, or 252 for
    // green's six bits; alpha comes back 0. These values fit 5-6-5 exactly, so a second round trip
    // keeps them.
    EXPECT_EQ(loaded.GetPixel(0, 0), (Pixel{48, 100, 200, 0}));
    EXPECT_EQ(loaded.GetPixel(1, 0), (Pixel{248, 252, 248, 0}));
    // A second save and load changes nothing more.
    ASSERT_TRUE(loaded.Save(path.c_str()));
    BmpImage again;
    ASSERT_TRUE(again.Load(path.c_str()));
    EXPECT_EQ(again.GetPixel(0, 0), loaded.GetPixel(0, 0));
    EXPECT_EQ(again.GetPixel(1, 0), loaded.GetPixel(1, 0));
}

}  // namespace CORVANE_TEST_FILE
