/*
 * Tests how BmpImage unpacks bytes into one row of pixels and packs a row back into bytes at 1, 4
 * and 8 bits per pixel through its colour table, and how the 24- and 32-bit row codecs refuse bad
 * rows and sizes. Most tests build the image with MakeIndexedRow, so a decoded index i shows up as
 * Grey(i). A refused call must answer false and leave both the image and the buffer as they were.
 * The last two tests go through load and save helpers in a temporary folder to check the table's
 * fourth bytes and how pixels map to entries when saving.
 */
#include <gtest/gtest.h>

#include <climits>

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

// An image of the given depth and width, one row high, whose table entry i is (i, i, i, 0).
BmpImage MakeIndexedRow(int depth, int width) {
    BmpImage image;
    image.SetBitDepth(depth);
    image.SetSize(width, 1);
    // ColorCount bounds the loop, so every entry of the depth's table is set, and no more.
    for (int index = 0; index < image.ColorCount(); ++index) {
        const auto value = static_cast<std::uint8_t>(index);
        image.SetColor(index, Pixel{value, value, value, 0});
    }
    return image;
}

// Builds the same pixel MakeIndexedRow stores at entry value, so a decoded index can be checked as
// Grey(index).
Pixel Grey(int value) {
    const auto v = static_cast<std::uint8_t>(value);
    return Pixel{v, v, v, 0};
}

// bufferSize bytes are offered for a row of width pixels. At depth 1, width 9 needs 9 bits, which
// is 2 bytes, so 1 byte is refused. At depth 4, width 3 needs 12 bits, also 2 bytes. At depth 8,
// width 5 needs 5 bytes. A negative size is refused.
struct CapacityCase {
    int depth, width, bufferSize;
    bool fits;
};

class RowCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(RowCapacity, CodecsRefuseBuffersTooShortForTheRowAndTouchNothing) {
    const CapacityCase& c = GetParam();
    BmpImage image = MakeIndexedRow(c.depth, c.width);
    // All bits are set, so a refused encode that wrote anything would show in buffer[0].
    std::uint8_t buffer[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // No table entry holds this colour, so a refused decode that wrote the pixel is caught below.
    image.PixelAt(0, 0) = Pixel{1, 2, 3, 4};
    const bool decoded = c.depth == 1   ? image.DecodeRow1(buffer, c.bufferSize, 0)
                         : c.depth == 4 ? image.DecodeRow4(buffer, c.bufferSize, 0)
                                        : image.DecodeRow8(buffer, c.bufferSize, 0);
    EXPECT_EQ(decoded, c.fits);
    // Only refused cases check the pixel, because a fitting decode has just overwritten it.
    if (!c.fits) {
        EXPECT_EQ(image.GetPixel(0, 0), (Pixel{1, 2, 3, 4}));
    }
    const bool encoded = c.depth == 1   ? image.EncodeRow1(buffer, c.bufferSize, 0)
                         : c.depth == 4 ? image.EncodeRow4(buffer, c.bufferSize, 0)
                                        : image.EncodeRow8(buffer, c.bufferSize, 0);
    EXPECT_EQ(encoded, c.fits);
    if (!c.fits) {
        EXPECT_EQ(buffer[0], 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowCapacity,
                         testing::Values(CapacityCase{1, 9, 1, false}, CapacityCase{1, 9, 2, true},
                                         CapacityCase{4, 3, 1, false}, CapacityCase{4, 3, 2, true},
                                         CapacityCase{8, 5, 4, false}, CapacityCase{8, 5, 5, true},
                                         CapacityCase{8, 1, -1, false}));

// 0b10100000 gives pixels 0, 1 and 2 the indexes 1, 0 and 1 from bits 7, 6 and 5. The ninth pixel
// starts the second byte.
TEST(IndexedRows, OneBitRowsTakeTheHighestBitFirst) {
    BmpImage image = MakeIndexedRow(1, 9);
    const std::uint8_t buffer[2] = {0b10100000, 0b10000000};
    ASSERT_TRUE(image.DecodeRow1(buffer, 2, 0));
    EXPECT_EQ(image.GetPixel(0, 0), Grey(1));
    EXPECT_EQ(image.GetPixel(1, 0), Grey(0));
    EXPECT_EQ(image.GetPixel(2, 0), Grey(1));
    EXPECT_EQ(image.GetPixel(8, 0), Grey(1));  // bit 7 of the second byte
}

TEST(IndexedRows, FourBitRowsRoundTripAndLeaveFurtherBytesAlone) {
    BmpImage image = MakeIndexedRow(4, 3);
    // The high nibble is the earlier pixel: 0x12 is pixels 1 then 2, and 0x30 is pixel 3 followed
    // by a zero nibble. Encoding into 4 offered bytes must write back only the 2 the row needs,
    // leaving bytes 2 and 3 at 0xAA.
    const std::uint8_t packed[2] = {0x12, 0x30};
    ASSERT_TRUE(image.DecodeRow4(packed, 2, 0));
    EXPECT_EQ(image.GetPixel(0, 0), Grey(1));
    EXPECT_EQ(image.GetPixel(1, 0), Grey(2));
    EXPECT_EQ(image.GetPixel(2, 0), Grey(3));
    std::uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(image.EncodeRow4(buffer, 4, 0));
    EXPECT_EQ(buffer[0], 0x12);
    EXPECT_EQ(buffer[1], 0x30);
    EXPECT_EQ(buffer[2], 0xAA);
    EXPECT_EQ(buffer[3], 0xAA);
}

TEST(IndexedRows, OneBitEncoderClearsTheUnusedBitsOfTheLastByte) {
    BmpImage image = MakeIndexedRow(1, 10);
    for (int column = 0; column < 10; ++column) image.PixelAt(column, 0) = Grey(1);
    // Ten index-1 pixels fill byte 0 and the top two bits of byte 1. Since byte 1 starts as 0xFF,
    // it reads 0xC0 only if its six unused bits are cleared.
    std::uint8_t buffer[4] = {0, 0xFF, 0xEE, 0xEE};
    ASSERT_TRUE(image.EncodeRow1(buffer, 4, 0));
    EXPECT_EQ(buffer[0], 0xFF);
    EXPECT_EQ(buffer[1], 0xC0);
    EXPECT_EQ(buffer[2], 0xEE);
}

TEST(IndexedRows, IndexesWithoutEntryDecodeToWhiteAndAlphaComesFromTheTable) {
    BmpImage image = MakeIndexedRow(4, 2);
    ASSERT_TRUE(image.SetColor(5, Pixel{5, 6, 7, 99}));
    // The high nibble picks entry 5 with its alpha of 99. The low nibble picks entry 0.
    const std::uint8_t buffer[1] = {0x50};
    ASSERT_TRUE(image.DecodeRow4(buffer, 1, 0));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{5, 6, 7, 99}));
    EXPECT_EQ(image.GetPixel(1, 0), Grey(0));

    BmpImage trueColour;
    const std::uint8_t index[1] = {3};
    ASSERT_TRUE(trueColour.DecodeRow8(index, 1, 0));  // no table at 24 bits
    EXPECT_EQ(trueColour.GetPixel(0, 0), kWhite);
}

TEST(IndexedRows, DecodersClampRowsAndEncodersRefuseRowsOutsideTheImage) {
    BmpImage image = MakeIndexedRow(8, 2);
    const std::uint8_t indexes[2] = {7, 8};
    // Row 5 of a one-row image is clamped to row 0, so pixel 1 takes index 8.
    ASSERT_TRUE(image.DecodeRow8(indexes, 2, 5));  // lands on the last row
    EXPECT_EQ(image.GetPixel(1, 0), Grey(8));
    std::uint8_t buffer[2] = {0xEE, 0xEE};
    // Encoders refuse -1, 1 (one past the only row) and INT_MAX at each indexed depth, and none of
    // these calls writes the shared buffer.
    for (int row : {-1, 1, INT_MAX}) {
        EXPECT_FALSE(image.EncodeRow8(buffer, 2, row)) << row;
        EXPECT_FALSE(image.EncodeRow4(buffer, 2, row)) << row;
        EXPECT_FALSE(image.EncodeRow1(buffer, 2, row)) << row;
    }
    EXPECT_EQ(buffer[0], 0xEE);
}

TEST(IndexedRows, TrueColourCodecsRefuseRowsOutsideTheImageAndNegativeSizes) {
    BmpImage image;
    // The image is 1 by 2, so rows -1 and 2 lie just outside it.
    ASSERT_TRUE(image.SetSize(1, 2));
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    for (int row : {-1, 2}) {
        EXPECT_FALSE(image.DecodeRow24(buffer, 4, row));
        EXPECT_FALSE(image.DecodeRow32(buffer, 4, row));
        EXPECT_FALSE(image.EncodeRow24(buffer, 4, row));
        EXPECT_FALSE(image.EncodeRow32(buffer, 4, row));
    }
    EXPECT_FALSE(image.DecodeRow24(buffer, -4, 0));
    // Three bytes are too few for even one 32-bit pixel.
    EXPECT_FALSE(image.EncodeRow32(buffer, 3, 0));
    // A fresh pixel is kWhite, so this shows that no refused decode wrote it.
    EXPECT_EQ(image.GetPixel(0, 0), kWhite);
    EXPECT_EQ(buffer[0], 1);
}

TEST(IndexedRows, ReservedBytesOfTheTableSurviveLoadAndSave) {
    TempDir folder;
    BmpFields fields;
    fields.bitCount = 1;
    fields.offBits = 62;
    // After the 54 header bytes come two 4-byte entries in blue, green, red, fourth-byte order,
    // then the row. The row byte 0x80 gives pixel 0 index 1, so the pixel reads entry 1 with its
    // fourth byte as alpha 80.
    const Bytes original = BuildBmp(fields, {10, 20, 30, 40, 50, 60, 70, 80, 0x80, 0, 0, 0});
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, original));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{50, 60, 70, 80}));
    const Bytes saved = SaveToBytes(image, folder);
    // Everything after the header, meaning the table including its fourth bytes and the pixel
    // data, must come back byte for byte.
    EXPECT_EQ(Bytes(saved.begin() + 54, saved.end()), Bytes(original.begin() + 54, original.end()));
}

TEST(IndexedRows, SavingMapsPixelsToTheChangedTable) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(1));
    ASSERT_TRUE(image.SetSize(1, 1));
    image.PixelAt(0, 0) = Pixel{200, 0, 0, 0};
    // The table changes after the pixel is set, so the index is chosen when saving. The blue-200
    // pixel lies nearer the new blue-255 entry 0 than entry 1.
    ASSERT_TRUE(image.SetColor(0, Pixel{255, 0, 0, 0}));
    const Bytes saved = SaveToBytes(image, folder);
    // Byte 62 is the first pixel byte, after 54 header bytes and two 4-byte entries. Its high bit
    // is pixel 0.
    EXPECT_EQ(saved.at(62), 0x00);  // nearest is the changed entry 0, not white
}

}  // namespace CORVANE_TEST_FILE
