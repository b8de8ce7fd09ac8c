/*
 * Checks how BmpImage::Load reads BMP files: each test builds the bytes with BuildBmp or
 * HeaderBytes from BmpFields, writes them into a temporary folder through LoadBytes, and inspects
 * depth, size, pixels, colour table and resolution afterwards. MakeRecognisable fills an image
 * first, so anything a load leaves behind is visible. Refused files are checked against
 * IsFallbackState, together with whether the file's resolution was kept. Other cases cover row
 * order and padding, files ending inside rows or tables, and where the table and rows start as the
 * info header size and bfOffBits vary.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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

// A 2 by 2 image of depth 8 with recognisable pixels and table, to see what a load leaves behind.
void MakeRecognisable(BmpImage& image) {
    // An ASSERT failure here returns only from this helper; the calling test still runs, but it is
    // already marked failed.
    ASSERT_TRUE(image.SetBitDepth(8));
    ASSERT_TRUE(image.SetSize(2, 2));
    // These values come from no file loaded in these tests, so finding them after a load shows the
    // load left the image untouched.
    image.PixelAt(1, 1) = Pixel{1, 2, 3, 4};
    ASSERT_TRUE(image.SetColor(3, Pixel{9, 9, 9, 9}));
}

TEST(BmpReader, WithoutTheSignatureTheImageIsUntouched) {
    TempDir folder;
    BmpImage image;
    MakeRecognisable(image);
    BmpFields fields;
    fields.type = 0x4142;  // "BA"
    // Unlike the refused headers below, a wrong signature leaves depth, size, pixels, table and
    // resolution exactly as MakeRecognisable set them.
    EXPECT_FALSE(LoadBytes(image, folder, BuildBmp(fields, {1, 2, 3, 0})));
    EXPECT_EQ(image.BitDepth(), 8);
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.GetPixel(1, 1), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(image.GetColor(3), (Pixel{9, 9, 9, 9}));
    EXPECT_EQ(image.XPelsPerMeter(), 0);
}

TEST(BmpReader, UnopenableAndShortFilesLeaveTheFallbackWithResolutionUnchanged) {
    TempDir folder;
    // Forty bytes reach past the 14-byte file header but end before the 40-byte info header is
    // complete.
    const Bytes fortyBytes = [] {
        Bytes bytes = HeaderBytes(BmpFields{});
        bytes.resize(40);
        return bytes;
    }();
    // An empty file, 'B' alone, the two signature bytes, and a cut header: every one fails, resets
    // the image to the fallback, and leaves the resolution at 0.
    for (const Bytes& contents : {Bytes{}, Bytes{'B'}, Bytes{'B', 'M'}, fortyBytes}) {
        BmpImage image;
        MakeRecognisable(image);
        EXPECT_FALSE(LoadBytes(image, folder, contents)) << contents.size();
        EXPECT_TRUE(IsFallbackState(image)) << contents.size();
        EXPECT_EQ(image.XPelsPerMeter(), 0) << contents.size();
    }
    BmpImage image;
    MakeRecognisable(image);
    EXPECT_FALSE(image.Load(folder.File("missing.bmp").c_str()));
    EXPECT_TRUE(IsFallbackState(image));
    // Null and empty paths must both fail and leave a fresh image in the fallback state.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        BmpImage other;
        EXPECT_FALSE(other.Load(path));
        EXPECT_TRUE(IsFallbackState(other));
    }
}

struct RefusedCase {
    const char* name;
    BmpFields fields;
};

// Starts from default fields with a resolution of 1234 and -5, then applies one change, so a
// refused load can be seen to keep the file's resolution.
BmpFields With(void (*change)(BmpFields&)) {
    BmpFields fields;
    fields.xPelsPerMeter = 1234;
    fields.yPelsPerMeter = -5;
    change(fields);
    return fields;
}

class RefusedHeaders : public testing::TestWithParam<RefusedCase> {};

// The refusal resets the image but still reports the file's 1234 and -5, so the resolution fields
// are taken from the file even though its header is refused.
TEST_P(RefusedHeaders, FallBackButKeepTheFileResolution) {
    TempDir folder;
    BmpImage image;
    MakeRecognisable(image);
    EXPECT_FALSE(LoadBytes(image, folder, BuildBmp(GetParam().fields, Bytes(64, 0x55))));
    EXPECT_TRUE(IsFallbackState(image));
    EXPECT_EQ(image.XPelsPerMeter(), 1234);
    EXPECT_EQ(image.YPelsPerMeter(), -5);
}

// Each case changes one field of an otherwise valid header. Compression 3 at 32 bits is refused
// here, while 16-bit files with compression 3 load in
// PixelOffsetsBeforeTheirPlaceMeanRowsRightAfterTheHeaders.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedHeaders,
                         testing::Values(RefusedCase{"rle8", With([](BmpFields& f) {
                                                         f.compression = 1;
                                                         f.bitCount = 8;
                                                     })},
                                         RefusedCase{"rle4", With([](BmpFields& f) {
                                                         f.compression = 2;
                                                         f.bitCount = 4;
                                                     })},
                                         RefusedCase{"compression4", With([](BmpFields& f) { f.compression = 4; })},
                                         RefusedCase{"bitfields32", With([](BmpFields& f) {
                                                         f.compression = 3;
                                                         f.bitCount = 32;
                                                     })},
                                         RefusedCase{"bitfields24", With([](BmpFields& f) { f.compression = 3; })},
                                         RefusedCase{"depth2", With([](BmpFields& f) { f.bitCount = 2; })},
                                         RefusedCase{"depth0", With([](BmpFields& f) { f.bitCount = 0; })},
                                         RefusedCase{"heightMinus2", With([](BmpFields& f) { f.height = -2; })},
                                         RefusedCase{"widthZero", With([](BmpFields& f) { f.width = 0; })},
                                         RefusedCase{"widthMin", With([](BmpFields& f) { f.width = INT32_MIN; })},
                                         RefusedCase{"hugeGrid", With([](BmpFields& f) {
                                                         // 3,000,000 × 2,000,000 is 6 × 10^12 pixels.
                                                         f.width = 3000000;
                                                         f.height = 2000000;
                                                     })},
                                         RefusedCase{"rowBeyond32Bits", With([](BmpFields& f) {
                                                         // INT32_MAX pixels of 4 bytes give a row of about
                                                         // 8.6 × 10^9 bytes, more than 32 bits can hold.
                                                         f.width = INT32_MAX;
                                                         f.bitCount = 32;
                                                     })}),
                         [](const testing::TestParamInfo<RefusedCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// True-colour rows at each depth: stored bottom-up, each padded to 4 bytes; 24-bit pixels get alpha
// 0, 32-bit ones keep their fourth byte as alpha.
struct TrueColourCase {
    const char* name;
    std::uint16_t bitCount;
    std::int32_t width;
    std::int32_t height;
    // The raw pixel bytes as stored, bottom row first, padding included.
    Bytes rows;
    struct Expected {
        int column;
        int row;
        Pixel pixel;
    };
    // Rows here count from the top: the first stored row is the bottom one, as the row numbers in
    // the depth24 data show.
    std::vector<Expected> pixels;
};

// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TrueColourCase& c, std::ostream* out) { *out << c.name; }

class TrueColourRows : public testing::TestWithParam<TrueColourCase> {};

TEST_P(TrueColourRows, AreStoredBottomUpWithPadding) {
    const TrueColourCase& c = GetParam();
    TempDir folder;
    BmpFields fields;
    fields.width = c.width;
    fields.height = c.height;
    fields.bitCount = c.bitCount;
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, c.rows)));
    EXPECT_EQ(image.BitDepth(), c.bitCount);
    EXPECT_FALSE(image.HasColorTable());
    for (const auto& expected : c.pixels) {
        EXPECT_EQ(image.GetPixel(expected.column, expected.row), expected.pixel)
            << "column " << expected.column << ", row " << expected.row;
    }
}

// depth24 rows hold 3 × 3 = 9 bytes, padded with three 0xEE to 12, and that padding must never
// show up as a pixel. depth32 rows hold 2 × 4 = 8 bytes, already a multiple of 4.
INSTANTIATE_TEST_SUITE_P(
    Depths, TrueColourRows,
    testing::Values(
        TrueColourCase{"depth24",
                       24,
                       3,
                       2,
                       {
                           10, 11, 12, 20, 21, 22, 30, 31, 32, 0xEE, 0xEE, 0xEE,  // image row 1
                           40, 41, 42, 50, 51, 52, 60, 61, 62, 0xEE, 0xEE, 0xEE,  // image row 0
                       },
                       {{0, 1, Pixel{10, 11, 12, 0}},
                        {2, 1, Pixel{30, 31, 32, 0}},
                        {0, 0, Pixel{40, 41, 42, 0}},
                        {2, 0, Pixel{60, 61, 62, 0}}}},
        TrueColourCase{
            "depth32", 32, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {{0, 0, Pixel{1, 2, 3, 4}}, {1, 0, Pixel{5, 6, 7, 8}}}}),
    [](const testing::TestParamInfo<TrueColourCase>& testParam) { return std::string(testParam.param.name); });

TEST(BmpReader, AFileEndingInsideTheLastStoredRowLeavesTheTopRowWhite) {
    TempDir folder;
    BmpFields fields;
    fields.width = 2;
    fields.height = 3;
    // At 24 bits a row of width 2 is 6 bytes padded to 8, so three rows need 24 bytes; 16 full
    // bytes cover the bottom two stored rows.
    Bytes rows(8 * 2, 0x11);
    rows.insert(rows.end(), {0x22, 0x22, 0x22, 0x22, 0x22});  // 5 of the top row's 8 bytes
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, rows)));
    EXPECT_EQ(image.GetPixel(0, 2), (Pixel{0x11, 0x11, 0x11, 0}));
    EXPECT_EQ(image.GetPixel(1, 1), (Pixel{0x11, 0x11, 0x11, 0}));
    // Pixel 0 of the top row has all 3 of its bytes in the file and is still white: a row is not
    // read unless it is stored whole.
    EXPECT_EQ(image.GetPixel(0, 0), kWhite);
    EXPECT_EQ(image.GetPixel(1, 0), kWhite);
}

TEST(BmpReader, ResolutionComesFromTheFileAndConvertsToDpi) {
    struct Case {
        std::int32_t pelsPerMeter;
        int dpi;
        std::int32_t copied;  // after a copy, which travels as whole dots per inch
    };
    TempDir folder;
    // Dots per inch truncate, and so do pels per metre after a copy. For example, 3779 × 0.0254 =
    // 95.99 gives 95, and 95 / 0.0254 = 3740.2 gives 3740; 2835 gives 72.009, hence 72, and back
    // to 2834.6, hence 2834; 39 gives 0 both ways.
    for (const Case& c :
         {Case{2835, 72, 2834}, Case{3780, 96, 3779}, Case{3779, 95, 3740}, Case{3937, 99, 3897}, Case{39, 0, 0}}) {
        BmpFields fields;
        fields.xPelsPerMeter = c.pelsPerMeter;
        fields.yPelsPerMeter = c.pelsPerMeter;
        BmpImage image;
        ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, {0, 0, 0, 0})));
        EXPECT_EQ(image.HorizontalDpi(), c.dpi) << c.pelsPerMeter;
        // The copy carries the resolution only as whole dots per inch, so its pels per metre
        // differ from the original's, which stays as read.
        BmpImage copy(image);
        EXPECT_EQ(image.XPelsPerMeter(), c.pelsPerMeter);
        EXPECT_EQ(copy.XPelsPerMeter(), c.copied) << c.pelsPerMeter;
        EXPECT_EQ(copy.YPelsPerMeter(), c.copied) << c.pelsPerMeter;
    }
}

// An 8-bit 1 by 1 file whose pixel is index `pixelIndex`, with `storedEntries` entries of colour
// (index, index, index, 0) and `bfOffBits` as given; the rows start at bfOffBits.
Bytes IndexedFile(std::uint16_t depth, std::uint32_t offBits, int storedEntries, std::uint8_t pixelByte,
                  std::uint32_t infoSize = 40) {
    BmpFields fields;
    fields.bitCount = depth;
    fields.offBits = offBits;
    fields.infoSize = infoSize;
    Bytes bytes = HeaderBytes(fields);
    // Fills with 0xAB from the end of the HeaderBytes output to the end of the info header, which
    // is at least 40 bytes even for a smaller infoSize.
    bytes.resize(14 + std::max<std::size_t>(infoSize, 40), 0xAB);
    for (int index = 0; index < storedEntries; ++index) {
        const auto value = static_cast<std::uint8_t>(index);
        bytes.insert(bytes.end(), {value, value, value, 0});
    }
    // resize also cuts off table bytes that run past offBits, so offBits alone decides where the
    // single row begins.
    bytes.resize(offBits, 0xCD);
    // One row of 4 bytes: the pixel byte, then 3 padding bytes.
    bytes.insert(bytes.end(), {pixelByte, 0, 0, 0});
    return bytes;
}

TEST(BmpReader, ColourTableEntriesBeyondThoseStoredAreWhite) {
    TempDir folder;
    BmpImage image;
    // offBits 118 = 54 + 16 × 4, so all 16 stored entries are read and entries 16 to 255 are
    // missing.
    ASSERT_TRUE(LoadBytes(image, folder, IndexedFile(8, 118, 16, 15)));
    EXPECT_EQ(image.GetColor(15), (Pixel{15, 15, 15, 0}));
    EXPECT_EQ(image.GetColor(16), kWhite);
    EXPECT_EQ(image.GetColor(255), kWhite);
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{15, 15, 15, 0}));
}

TEST(BmpReader, ExtraTableBytesBeforeThePixelsAreSkipped) {
    TempDir folder;
    BmpImage image;
    // Four entries stored at 1 bit: two are read, the next eight bytes skipped.
    ASSERT_TRUE(LoadBytes(image, folder, IndexedFile(1, 70, 4, 0x80)));
    // At 1 bit the top bit of 0x80 is the first pixel, giving index 1.
    EXPECT_EQ(image.GetColor(1), (Pixel{1, 1, 1, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{1, 1, 1, 0}));
}

// A short table, then two bytes that are neither table nor pixels: the rows start at bfOffBits,
// not right after the stored entries (reading them there would take the two junk bytes as pixels).
TEST(BmpReader, RowsAfterAShortTableAndAGapStartAtTheirOffset) {
    TempDir folder;
    for (const std::uint16_t depth : {std::uint16_t{4}, std::uint16_t{8}}) {
        BmpFields fields;
        fields.bitCount = depth;
        fields.width = 2;
        fields.offBits = 64;
        // Taking the body as starting at byte 54, offset 64 leaves 8 bytes for entries 0 and 1 and
        // then the 2 junk bytes. At 4 bits, 0x10 holds pixel 1 in its high nibble and pixel 0 in
        // its low nibble.
        const Bytes body{10,
                         20,
                         30,
                         0,
                         40,
                         50,
                         60,
                         0,  // entries 0 and 1
                         0xEE,
                         0xEE,  // two junk bytes
                         depth == 8 ? std::uint8_t{1} : std::uint8_t{0x10},
                         0,
                         0,
                         0};  // pixels 1, 0
        BmpImage image;
        ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, body))) << depth;
        EXPECT_EQ(image.GetPixel(0, 0), (Pixel{40, 50, 60, 0})) << depth;
        EXPECT_EQ(image.GetPixel(1, 0), (Pixel{10, 20, 30, 0})) << depth;
    }
}

TEST(BmpReader, AnIndexedFileWithoutStoredTableHasAnAllWhiteTable) {
    TempDir folder;
    BmpImage image;
    // offBits 54 leaves no room for a table. Unlike a table cut short by the end of the file, an
    // absent table gives white for all 16 entries.
    ASSERT_TRUE(LoadBytes(image, folder, IndexedFile(4, 54, 0, 0x30)));
    for (int index = 0; index < 16; ++index) EXPECT_EQ(image.GetColor(index), kWhite) << index;
}

TEST(BmpReader, TheTableStartsAfterALongerInfoHeader) {
    TempDir folder;
    BmpImage image;
    // The table starts at 14 + 108 = 122, where IndexedFile puts entry 0. Reading it from 54 would
    // take the 0xAB filler as colours.
    ASSERT_TRUE(LoadBytes(image, folder, IndexedFile(8, 14 + 108 + 1024, 256, 200, 108)));
    EXPECT_EQ(image.GetColor(0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(image.GetColor(200), (Pixel{200, 200, 200, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{200, 200, 200, 0}));
}

TEST(BmpReader, AnInfoHeaderSizeRunningPastThePixelsIsNotTrusted) {
    TempDir folder;
    BmpImage image;
    // biSize claims 200 bytes but the pixels start at 62: the table is read from offset 54.
    Bytes bytes = IndexedFile(1, 62, 2, 0x40);
    // Overwrites the low byte of biSize, the field at offset 14. Entries 0 and 1 sit at bytes 54
    // to 61, and pixel byte 0x40 has a top bit of 0, giving index 0, which is black.
    bytes[14] = 200;
    ASSERT_TRUE(LoadBytes(image, folder, bytes));
    EXPECT_EQ(image.GetColor(1), (Pixel{1, 1, 1, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{0, 0, 0, 0}));
}

// An info header shorter than 40 bytes holds fewer fields than the 40 bytes read, and what follows
// it (colour table, pixels) stands where the rest are read: it is refused rather than read as the
// 40-byte one. The 12 bytes of OS/2 1.x files aside: their table is read from offset 54, not from
// inside the header.
TEST(BmpReader, AnInfoHeaderSizeBelowFortyIsRefusedButTwelve) {
    TempDir folder;
    // Each of these smaller sizes must fail the load.
    for (std::uint32_t infoSize : {0u, 16u, 39u}) {
        BmpImage image;
        EXPECT_FALSE(LoadBytes(image, folder, IndexedFile(8, 54 + 1024, 256, 200, infoSize))) << infoSize;
    }
    BmpImage image;
    // IndexedFile still pads to 54 bytes, so the table starts at 54; entries 0 and 255 and pixel
    // 200 come out as stored.
    ASSERT_TRUE(LoadBytes(image, folder, IndexedFile(8, 54 + 1024, 256, 200, 12)));
    EXPECT_EQ(image.GetColor(0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(image.GetColor(255), (Pixel{255, 255, 255, 0}));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{200, 200, 200, 0}));
}

TEST(BmpReader, TrueColourFileWithLongerHeaderSkipsItAsGap) {
    TempDir folder;
    BmpFields fields;
    fields.infoSize = 108;
    // 122 = 14 + 108: the 0x77 bytes between what HeaderBytes writes and offset 122 are skipped as
    // a gap before the row.
    fields.offBits = 122;
    Bytes bytes = HeaderBytes(fields);
    bytes.resize(122, 0x77);
    bytes.insert(bytes.end(), {5, 6, 7, 0});
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, bytes));
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{5, 6, 7, 0}));
}

TEST(BmpReader, PixelOffsetsBeforeTheirPlaceMeanRowsRightAfterTheHeaders) {
    struct Case {
        std::uint16_t depth;
        std::uint32_t compression;
        std::uint32_t offBits;
        Pixel expected;
    };
    // 24 bits: the row follows the headers. 16 bits with masks: the row follows the masks. An
    // offset of 2 GiB or more counts as negative, not as a gap to the end of the file.
    const Case cases[] = {
        {24, 0, 0, {5, 6, 7, 0}},           {24, 0, 10, {5, 6, 7, 0}},   {24, 0, 0x80000000u, {5, 6, 7, 0}},
        {24, 0, 0xFFFFFFFFu, {5, 6, 7, 0}}, {16, 3, 10, {248, 0, 0, 0}},
    };
    TempDir folder;
    for (const Case& c : cases) {
        BmpFields fields;
        fields.bitCount = c.depth;
        fields.compression = c.compression;
        fields.offBits = c.offBits;
        const Bytes body = c.compression == 3
                               ? Bytes{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0, 0x1F, 0x00, 0, 0}
                               : Bytes{5, 6, 7, 0};
        BmpImage image;
        ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, body))) << c.offBits;
        EXPECT_EQ(image.GetPixel(0, 0), c.expected) << c.depth << " bits, offset " << c.offBits;
    }
}

TEST(BmpReader, AFileEndingInsideTheTableKeepsStandardColoursForUnreadEntries) {
    TempDir folder;
    // 54 + 4 × 3 + 2 = 68 bytes: entries 0 to 2 are read whole, entry 3 only in part, and the
    // pixel row is missing altogether.
    Bytes bytes = IndexedFile(4, 118, 16, 0);
    bytes.resize(54 + 4 * 3 + 2);  // three entries and half of the fourth
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, bytes));
    EXPECT_EQ(image.GetColor(2), (Pixel{2, 2, 2, 0}));
    EXPECT_EQ(image.GetColor(3), (Pixel{0, 128, 128, 0}));  // standard entry 3
    // The missing row comes out white rather than in the colour of entry 0.
    EXPECT_EQ(image.GetPixel(0, 0), kWhite);
}

TEST(BmpReader, LoadingReplacesEverythingOfAnEarlierPicture) {
    TempDir folder;
    BmpImage image;
    MakeRecognisable(image);
    BmpFields fields;
    fields.width = 1;
    // A 24-bit 1-wide file loaded over MakeRecognisable's 8-bit 2×2 image with a table must leave
    // no trace of the earlier depth, size or table.
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, {1, 2, 3, 0})));
    EXPECT_EQ(image.BitDepth(), 24);
    EXPECT_EQ(image.Width(), 1);
    EXPECT_FALSE(image.HasColorTable());
}

}  // namespace CORVANE_TEST_FILE
