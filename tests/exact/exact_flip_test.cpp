// The exact flip on small files whose every byte the test states: the bits after a row's last pixel,
// the layout it reads, the files it refuses, and files cut short.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include <corvane/exact_flip.h>
#include <corvane/pixel_limit.h>

#include "exact_flip_runner.h"
#include "layout_files.h"
#include "reference_decoder.h"
#include "test_file_scope.h"

using corvane::FlipDirection;
using corvane::FlipOptions;
using corvane::FlipOutcome;
using corvane::LayoutRefusal;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

Bytes Concatenated(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Three pixels a row at 1, 2 or 4 bits, two rows stored bottom first, a zeroed full colour table and
// two bytes after the rows. Every stored row is four bytes: pixels, bits after them, padding.
Bytes ThreePixelRows(std::uint16_t bitCount, const Bytes& bottomRow, const Bytes& topRow) {
    const std::uint32_t tableBytes = 4u << bitCount;
    BmpFields fields;
    fields.bitCount = bitCount;
    fields.width = 3;
    fields.height = 2;
    fields.offBits = 54 + tableBytes;
    fields.fileSize = fields.offBits + 8 + 2;
    return BuildBmp(fields, Concatenated({Bytes(tableBytes, 0), bottomRow, topRow, Bytes{0x5A, 0xA5}}));
}

struct SubByteRowsCase {
    std::uint16_t bitCount;
    Bytes bottomRow;
    Bytes topRow;
    Bytes bottomRowMirrored;  // the pixels left-to-right, the bits after them and the padding kept
    Bytes topRowMirrored;
};

class SubByteRows : public testing::TestWithParam<SubByteRowsCase> {};

TEST_P(SubByteRows, MirrorOnlyThePicturesBitsAndKeepWhatFollowsAtTheRowsEnd) {
    const SubByteRowsCase& c = GetParam();
    const Bytes input = ThreePixelRows(c.bitCount, c.bottomRow, c.topRow);
    ExactFlipRunner runner;

    const ExactFlipRun leftToRight = runner.Flip(input, FlipDirection::LeftToRight);
    ASSERT_TRUE(leftToRight.result) << leftToRight.result.reason;
    EXPECT_EQ(leftToRight.output, ThreePixelRows(c.bitCount, c.bottomRowMirrored, c.topRowMirrored));

    // Top-to-bottom, each stored row moves whole: its pixels, the bits after them and its padding.
    const ExactFlipRun topToBottom = runner.Flip(input, FlipDirection::TopToBottom);
    ASSERT_TRUE(topToBottom.result) << topToBottom.result.reason;
    EXPECT_EQ(topToBottom.output, ThreePixelRows(c.bitCount, c.topRow, c.bottomRow));
}

INSTANTIATE_TEST_SUITE_P(
    Depths, SubByteRows,
    testing::Values(
        // Pixels 1 1 0, then bits 10110; pixels 0 0 1, then bits 01111.
        SubByteRowsCase{
            1, {0xD6, 0xAA, 0xBB, 0xCC}, {0x2F, 0x11, 0x22, 0x33}, {0x76, 0xAA, 0xBB, 0xCC}, {0x8F, 0x11, 0x22, 0x33}},
        // Pixels 1 2 3, then bits 01; pixels 0 0 2, then bits 11.
        SubByteRowsCase{
            2, {0x6D, 0xAA, 0xBB, 0xCC}, {0x0B, 0x11, 0x22, 0x33}, {0xE5, 0xAA, 0xBB, 0xCC}, {0x83, 0x11, 0x22, 0x33}},
        // Pixels 1 2 3, then bits F; pixels 4 5 6, then bits A.
        SubByteRowsCase{
            4, {0x12, 0x3F, 0xEE, 0xDD}, {0x45, 0x6A, 0x99, 0x88}, {0x32, 0x1F, 0xEE, 0xDD}, {0x65, 0x4A, 0x99, 0x88}}),
    [](const testing::TestParamInfo<SubByteRowsCase>& test) { return std::to_string(test.param.bitCount) + "bits"; });

// RLE8, 5 x 2: two 5s and an absolute run 1 2 3; end of line; a delta one pixel right, three 7s; end.
const Bytes kRle8Stream = {2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 3, 7, 0, 1};
// RLE4, 6 x 3: 1 2 1 2; end of line; an absolute run 3 4 5; a delta a row up; 9 A; end.
const Bytes kRle4Stream = {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 0, 1, 2, 0x9A, 0, 1};

struct LayoutCase {
    const char* name;
    LayoutFileRecipe recipe;
    bool os2;
    int tableEntryBytes;
    bool hasMasks;
    std::uint64_t rowBytes;
};

LayoutFileRecipe Recipe(std::uint32_t infoSize, std::uint16_t bitCount, std::uint32_t compression, std::int32_t width,
                        std::int32_t height) {
    LayoutFileRecipe recipe;
    recipe.infoHeaderSize = infoSize;
    recipe.bitCount = bitCount;
    recipe.compression = compression;
    recipe.width = width;
    recipe.height = height;
    return recipe;
}

LayoutFileRecipe With(LayoutFileRecipe recipe, void (*change)(LayoutFileRecipe&)) {
    change(recipe);
    return recipe;
}

const LayoutCase kLayoutCases[] = {
    {"rgb1", Recipe(40, 1, 0, 3, 2), false, 4, false, 4},
    {"rgb2_three_colours_and_a_gap",
     With(Recipe(40, 2, 0, 5, 3), [](LayoutFileRecipe& s) { s.colorsUsed = 3, s.gapBytes = 5; }), false, 4, false, 4},
    {"rgb4_top_down_v4", With(Recipe(108, 4, 0, 9, 2), [](LayoutFileRecipe& s) { s.topDown = true; }), false, 4, false,
     8},
    {"rgb8_v5_with_profile", With(Recipe(124, 8, 0, 5, 4), [](LayoutFileRecipe& s) { s.trailingBytes = 20; }), false, 4,
     false, 8},
    {"rgb24_with_table", With(Recipe(40, 24, 0, 3, 3), [](LayoutFileRecipe& s) { s.colorsUsed = 2; }), false, 4, false,
     12},
    {"rgb32_v4_masks_unused", Recipe(108, 32, 0, 2, 2), false, 4, false, 8},
    {"rgb64", Recipe(40, 64, 0, 3, 2), false, 4, false, 24},
    {"bitfields16_after_header", Recipe(40, 16, 3, 3, 2), false, 4, true, 8},
    {"bitfields16_in_52_byte_header", Recipe(52, 16, 3, 1, 2), false, 4, true, 4},
    {"bitfields32_top_down_in_56_byte_header",
     With(Recipe(56, 32, 3, 2, 2), [](LayoutFileRecipe& s) { s.topDown = true; }), false, 4, true, 8},
    {"alphabitfields32_after_header", Recipe(40, 32, 6, 2, 2), false, 4, true, 8},
    {"alphabitfields16_v4", Recipe(108, 16, 6, 3, 1), false, 4, true, 8},
    {"os2v1_8", Recipe(12, 8, 0, 3, 2), true, 3, false, 4},
    {"os2v1_24", Recipe(12, 24, 0, 2, 2), true, 3, false, 8},
    {"os2v2_16_byte_header_4", Recipe(16, 4, 0, 5, 2), true, 4, false, 4},
    {"os2v2_64_byte_header_24", Recipe(64, 24, 0, 2, 2), true, 4, false, 8},
    {"rle8", With(Recipe(40, 8, 1, 5, 2), [](LayoutFileRecipe& s) { s.runLengthStream = kRle8Stream; }), false, 4,
     false, 0},
    {"rle4_v5_with_profile",
     With(Recipe(124, 4, 2, 6, 3), [](LayoutFileRecipe& s) { s.runLengthStream = kRle4Stream, s.trailingBytes = 9; }),
     false, 4, false, 0},
};

class ExactLayoutOf : public testing::TestWithParam<LayoutCase> {};

TEST_P(ExactLayoutOf, ReportsWhereEachPartOfTheFileLies) {
    const LayoutCase& c = GetParam();
    std::mt19937 random(5);
    const Bytes file = WriteLayoutFile(c.recipe, random);
    ExactFlipRunner runner;
    const corvane::ExactLayout layout = runner.Layout(file);

    ASSERT_TRUE(layout.Flippable()) << layout.refusal;
    EXPECT_EQ(layout.fileLength, file.size());
    EXPECT_EQ(layout.declaredFileLength, LittleEndian32At(file, 2));
    EXPECT_EQ(layout.infoHeaderSize, c.recipe.infoHeaderSize);
    EXPECT_EQ(layout.os2, c.os2);
    EXPECT_EQ(layout.width, c.recipe.width);
    EXPECT_EQ(layout.height, c.recipe.topDown ? -c.recipe.height : c.recipe.height);
    EXPECT_EQ(layout.TopDown(), c.recipe.topDown);
    EXPECT_EQ(layout.planes, 1);
    EXPECT_EQ(layout.bitDepth, c.recipe.bitCount);
    EXPECT_EQ(layout.compression, c.recipe.compression);
    if (c.recipe.infoHeaderSize >= 24) {
        EXPECT_EQ(layout.imageSize, LittleEndian32At(file, 34));
    }

    // Masks stand at offset 54 whether they follow a 40-byte header or lie inside a longer one.
    EXPECT_EQ(layout.hasMasks, c.hasMasks);
    if (c.hasMasks) {
        EXPECT_EQ(layout.redMask, LittleEndian32At(file, 54));
        EXPECT_EQ(layout.greenMask, LittleEndian32At(file, 58));
        EXPECT_EQ(layout.blueMask, LittleEndian32At(file, 62));
    }
    if (c.recipe.compression == corvane::kCompressionAlphaBitFields) {
        EXPECT_EQ(layout.alphaMask, LittleEndian32At(file, 66));
    }

    const std::uint32_t tableOffset = 14 + c.recipe.infoHeaderSize + 4 * MasksAfterHeaderOf(c.recipe);
    const std::uint32_t tableEntries = TableEntriesOf(c.recipe);
    EXPECT_EQ(layout.tableOffset, tableOffset);
    EXPECT_EQ(layout.tableEntries, tableEntries);
    EXPECT_EQ(layout.tableEntryBytes, c.tableEntryBytes);
    EXPECT_EQ(layout.pixelOffset, tableOffset + tableEntries * c.tableEntryBytes + c.recipe.gapBytes);
    EXPECT_EQ(layout.rowBytes, c.rowBytes);
    const std::uint64_t pixelBytes = c.recipe.runLengthStream.empty()
                                         ? c.rowBytes * static_cast<std::uint64_t>(c.recipe.height)
                                         : c.recipe.runLengthStream.size();
    EXPECT_EQ(layout.pixelBytes, pixelBytes);
    EXPECT_EQ(layout.missingRows, 0u);

    const bool hasProfile = c.recipe.infoHeaderSize == 124 && c.recipe.trailingBytes > 0;
    EXPECT_EQ(layout.profileOffset, hasProfile ? LittleEndian32At(file, 126) : 0u);
    EXPECT_EQ(layout.profileBytes, hasProfile ? LittleEndian32At(file, 130) : 0u);
    if (hasProfile) {
        EXPECT_GE(14 + layout.profileOffset, layout.pixelOffset + pixelBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExactLayoutOf, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& test) { return std::string(test.param.name); });

// The reference decoder reads a run-length file as its stream says.
TEST(ExactFlipFixtures, RunLengthStreamDecodesAsWritten) {
    LayoutFileRecipe recipe = Recipe(40, 8, 1, 5, 2);
    recipe.runLengthStream = kRle8Stream;
    std::mt19937 random(5);
    const auto decoded = DecodeStoredPixels(WriteLayoutFile(recipe, random));
    ASSERT_TRUE(decoded);
    const auto value = [&](int column, int row) {
        const StoredPixel& pixel = decoded->picture.At(column, row);
        return pixel.skipped ? -1 : static_cast<int>(pixel.value);
    };
    const std::vector<int> topRow = {-1, 7, 7, 7, -1};
    const std::vector<int> bottomRow = {5, 5, 1, 2, 3};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(value(column, 0), topRow[column]);
        EXPECT_EQ(value(column, 1), bottomRow[column]);
    }
}

// A larger info header stores masks after its first 40 bytes, read whether or not its compression
// uses them (an OS/2 header of 64 bytes holds other fields there).
TEST(ExactLayoutOf, StoredMasksAreReadFromHeadersThatHoldThem) {
    const struct {
        std::uint32_t infoSize;
        int storedMasks;
    } cases[] = {{40, 0}, {52, 3}, {56, 4}, {108, 4}, {124, 4}, {64, 0}};
    const std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    for (const auto& c : cases) {
        Bytes file = {'B', 'M'};
        AppendLittleEndian32(file, 14 + c.infoSize + 16);
        AppendLittleEndian32(file, 0);
        AppendLittleEndian32(file, 14 + c.infoSize);
        AppendLittleEndian32(file, c.infoSize);
        for (const std::uint32_t field : {2u, 2u}) AppendLittleEndian32(file, field);
        AppendLittleEndian16(file, 1);
        AppendLittleEndian16(file, 32);
        file.resize(14 + 40, 0);
        for (const std::uint32_t mask : masks) AppendLittleEndian32(file, mask);
        file.resize(14 + c.infoSize + 16, 0);
        const corvane::ExactLayout layout = corvane::DescribeExactLayout(file.data(), file.size(), file.size());
        EXPECT_EQ(layout.storedMaskCount, c.storedMasks) << c.infoSize;
        EXPECT_FALSE(layout.hasMasks) << c.infoSize;
        for (int index = 0; index < c.storedMasks; ++index) EXPECT_EQ(layout.storedMasks[index], masks[index]);
    }
}

struct RefusalCase {
    const char* name;
    Bytes file;
    const char* reasonNames;  // a word the reason holds; nullptr: any reason
};

Bytes FileOf(std::uint32_t infoSize, std::uint16_t bitCount, std::uint32_t compression) {
    std::mt19937 random(3);
    return WriteLayoutFile(Recipe(infoSize, bitCount, compression, 4, 2), random);
}

Bytes FirstBytes(Bytes file, std::size_t count) {
    file.resize(count);
    return file;
}

Bytes WithoutSignature(Bytes file) {
    file[1] = 'A';
    return file;
}

std::vector<RefusalCase> RefusalCases() {
    return {
        {"embedded_jpeg", FileOf(40, 24, corvane::kCompressionJpeg), "JPEG"},
        {"embedded_png", FileOf(124, 32, corvane::kCompressionPng), "PNG"},
        {"os2_huffman", FileOf(64, 1, 3), nullptr},
        {"os2_rle24", FileOf(64, 24, 4), nullptr},
        {"cmyk", FileOf(40, 32, 11), nullptr},
        {"cmyk_rle8", FileOf(40, 8, 12), nullptr},
        {"cmyk_rle4", FileOf(40, 4, 13), nullptr},
        {"cut_inside_the_info_header", FirstBytes(FileOf(40, 24, 0), 30), nullptr},
        {"cut_inside_the_file_header", FirstBytes(FileOf(40, 24, 0), 10), nullptr},
        {"cut_inside_a_v5_header", FirstBytes(FileOf(124, 24, 0), 100), nullptr},
        {"no_signature", WithoutSignature(FileOf(40, 24, 0)), nullptr},
    };
}

class RefusedFile : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedFile, IsRefusedWithAReasonAndNothingWritten) {
    const RefusalCase& c = GetParam();
    ExactFlipRunner runner;
    const corvane::ExactLayout layout = runner.Layout(c.file);
    EXPECT_FALSE(layout.Flippable());
    EXPECT_FALSE(layout.refusal.empty());
    if (c.reasonNames) {
        EXPECT_NE(layout.refusal.find(c.reasonNames), std::string::npos) << layout.refusal;
    }

    const ExactFlipRun run = runner.Flip(c.file, FlipDirection::TopToBottom);
    EXPECT_EQ(run.result.outcome, FlipOutcome::InputRefused);
    EXPECT_FALSE(run.result.reason.empty());
    if (c.reasonNames) {
        EXPECT_NE(run.result.reason.find(c.reasonNames), std::string::npos) << run.result.reason;
    }
    EXPECT_FALSE(run.outputWritten);
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFile, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.name); });

// 24 bits, 5 x 6: stored rows of 16 bytes, nothing after them.
struct CutShortCase {
    const char* name;
    bool topDown;
    std::size_t bytesCut;  // from the end of the pixels
    std::uint64_t missingRows;
};

class CutShortRows : public testing::TestWithParam<CutShortCase> {};

TEST_P(CutShortRows, AreRefusedOnRequestElseWrittenAsZeroBytes) {
    const CutShortCase& c = GetParam();
    std::mt19937 random(11);
    LayoutFileRecipe recipe = Recipe(40, 24, 0, 5, 6);
    recipe.topDown = c.topDown;
    const Bytes whole = WriteLayoutFile(recipe, random);
    const Bytes cut = FirstBytes(whole, whole.size() - c.bytesCut);
    // The rows held whole, then zero bytes where the others were.
    Bytes filled = FirstBytes(whole, whole.size() - c.missingRows * 16);
    filled.resize(whole.size(), 0);
    ExactFlipRunner runner;
    EXPECT_EQ(runner.Layout(cut).missingRows, c.missingRows);

    const ExactFlipRun refused = runner.Flip(cut, FlipDirection::TopToBottom, FlipOptions{.refuseCutShort = true});
    EXPECT_EQ(refused.result.outcome, FlipOutcome::InputRefused);
    EXPECT_EQ(refused.result.refusal, LayoutRefusal::CutShort);
    EXPECT_FALSE(refused.outputWritten);

    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        const ExactFlipRun run = runner.Flip(cut, direction);
        ASSERT_TRUE(run.result) << run.result.reason;
        EXPECT_EQ(run.result.missingRows, c.missingRows);
        const auto expected = DecodeStoredPixels(filled);
        const auto flipped = DecodeStoredPixels(run.output);
        ASSERT_TRUE(expected && flipped) << "the output does not hold every row";
        EXPECT_TRUE(flipped->picture == Mirrored(expected->picture, direction));
        EXPECT_EQ(Bytes(run.output.begin(), run.output.begin() + 54), Bytes(whole.begin(), whole.begin() + 54));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CutShortRows,
                         testing::Values(CutShortCase{"bottom_up_two_whole_rows", false, 32, 2},
                                         CutShortCase{"bottom_up_one_and_a_half_rows", false, 24, 2},
                                         CutShortCase{"top_down_one_whole_row", true, 16, 1},
                                         CutShortCase{"top_down_three_bytes", true, 3, 1}),
                         [](const testing::TestParamInfo<CutShortCase>& test) { return std::string(test.param.name); });

// RLE8, 5 x 3, cut after the second end of line: the top row's instructions and the end are lost.
TEST(CutShortStream, IsRefusedOnRequestElseFlippedAsFarAsItGoes) {
    const Bytes stream = {2, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 3, 7, 0, 0, 4, 9, 0, 1};
    LayoutFileRecipe recipe = Recipe(40, 8, 1, 5, 3);
    recipe.runLengthStream = stream;
    std::mt19937 random(2);
    const Bytes whole = WriteLayoutFile(recipe, random);
    const Bytes cut = FirstBytes(whole, whole.size() - 4);
    ExactFlipRunner runner;

    const ExactFlipRun refused = runner.Flip(cut, FlipDirection::TopToBottom, FlipOptions{.refuseCutShort = true});
    EXPECT_EQ(refused.result.outcome, FlipOutcome::InputRefused);
    EXPECT_EQ(refused.result.refusal, LayoutRefusal::CutShort);
    EXPECT_FALSE(refused.outputWritten);

    const auto decoded = DecodeStoredPixels(cut);
    ASSERT_TRUE(decoded && decoded->streamBrokenOff);
    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        const ExactFlipRun run = runner.Flip(cut, direction);
        ASSERT_TRUE(run.result) << run.result.reason;
        const auto flipped = DecodeStoredPixels(run.output);
        ASSERT_TRUE(flipped);
        EXPECT_TRUE(flipped->picture == Mirrored(decoded->picture, direction));
    }
}

// The stream of a run-length file the flip wrote: biSizeImage bytes from bfOffBits.
Bytes StreamOf(const Bytes& file) {
    const std::size_t offset = LittleEndian32At(file, 10);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
                 file.begin() + static_cast<std::ptrdiff_t>(offset + LittleEndian32At(file, 34)));
}

// 1 x 2: the bottom row skipped by an end of line, one pixel of index 1 on the top row. Upside
// down, the pixel is on the bottom row and the top row is skipped: the stream still closes both
// rows before its end of bitmap (ending it after the pixel is lawful, but readers refuse it).
TEST(RunLengthRowEnds, SkippedTopRowIsClosedBeforeTheEndOfBitmap) {
    LayoutFileRecipe recipe = Recipe(40, 8, 1, 1, 2);
    recipe.runLengthStream = {0, 0, 1, 1, 0, 0, 0, 1};
    std::mt19937 random(12);
    const Bytes input = WriteLayoutFile(recipe, random);
    ExactFlipRunner runner;
    const ExactFlipRun run = runner.Flip(input, FlipDirection::TopToBottom);
    ASSERT_TRUE(run.result) << run.result.reason;
    EXPECT_EQ(StreamOf(run.output), (Bytes{1, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(LittleEndian32At(run.output, 2), run.output.size());
}

struct RowEndsCase {
    const char* name;
    std::uint16_t bitCount;
    std::int32_t width;
    std::int32_t height;
    Bytes stream;
    FlipDirection direction;
    Bytes mirroredStream;
};

class RunLengthRowEnds : public testing::TestWithParam<RowEndsCase> {};

// The mirror's stream closes every row up to the last with an end of line (rows between two
// filled ones may be crossed by deltas; a last row written to its end needs none), then ends the
// bitmap; its pixels and skipped pixels are the input's, mirrored; bfSize and biSizeImage follow
// the stream's new length.
TEST_P(RunLengthRowEnds, EveryRowIsClosedAndThePixelsAreTheInputsMirrored) {
    const RowEndsCase& c = GetParam();
    LayoutFileRecipe recipe = Recipe(40, c.bitCount, c.bitCount == 8 ? 1 : 2, c.width, c.height);
    recipe.runLengthStream = c.stream;
    recipe.trailingBytes = 3;
    std::mt19937 random(13);
    const Bytes input = WriteLayoutFile(recipe, random);
    ExactFlipRunner runner;
    const ExactFlipRun run = runner.Flip(input, c.direction);
    ASSERT_TRUE(run.result) << run.result.reason;
    const Bytes stream = StreamOf(run.output);
    EXPECT_EQ(stream, c.mirroredStream);
    EXPECT_EQ(LittleEndian32At(run.output, 2), run.output.size());
    EXPECT_EQ(run.output.size(), input.size() - c.stream.size() + stream.size());
    const auto decoded = DecodeStoredPixels(input);
    const auto flipped = DecodeStoredPixels(run.output);
    ASSERT_TRUE(decoded && flipped);
    EXPECT_FALSE(flipped->streamBrokenOff);
    EXPECT_TRUE(flipped->picture == Mirrored(decoded->picture, c.direction));
}

constexpr FlipDirection kUpsideDown = FlipDirection::TopToBottom;
constexpr FlipDirection kSideways = FlipDirection::LeftToRight;

const RowEndsCase kRowEndsCases[] = {
    // 3 x 2: bottom 5 5 and a skipped end, top 7 7 7.
    {"rle8_row_ending_early_upside_down",
     8,
     3,
     2,
     {2, 5, 0, 0, 3, 7, 0, 1},
     kUpsideDown,
     {3, 7, 0, 0, 2, 5, 0, 0, 0, 1}},
    {"rle8_row_ending_early_sideways",
     8,
     3,
     2,
     {2, 5, 0, 0, 3, 7, 0, 1},
     kSideways,
     {0, 2, 1, 0, 2, 5, 0, 0, 3, 7, 0, 1}},
    // 4 x 4: the bottom row full, the three above skipped by the end of bitmap.
    {"rle8_top_rows_skipped_upside_down", 8, 4, 4, {4, 3, 0, 1}, kUpsideDown, {0, 2, 0, 3, 4, 3, 0, 1}},
    {"rle8_top_rows_skipped_sideways", 8, 4, 4, {4, 3, 0, 1}, kSideways, {4, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"rle8_top_rows_skipped_both", 8, 4, 4, {4, 3, 0, 1}, FlipDirection::Both, {0, 2, 0, 3, 4, 3, 0, 1}},
    // 2 x 3: the middle row skipped whole.
    {"rle8_middle_row_skipped_upside_down",
     8,
     2,
     3,
     {2, 1, 0, 0, 0, 0, 2, 3, 0, 1},
     kUpsideDown,
     {2, 3, 0, 0, 0, 0, 2, 1, 0, 1}},
    // 1 x 3: nothing but skipped rows.
    {"rle8_every_row_skipped", 8, 1, 3, {0, 1}, kUpsideDown, {0, 0, 0, 0, 0, 0, 0, 1}},
    // 6 x 4: the two bottom rows skipped, then 5 A 5 A (written back as an absolute run) and 1 1.
    {"rle4_bottom_rows_skipped_upside_down",
     4,
     6,
     4,
     {0, 0, 0, 0, 4, 0x5A, 0, 0, 2, 0x11, 0, 1},
     kUpsideDown,
     {2, 0x11, 0, 0, 0, 4, 0x5A, 0x5A, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"rle4_bottom_rows_skipped_sideways",
     4,
     6,
     4,
     {0, 0, 0, 0, 4, 0x5A, 0, 0, 2, 0x11, 0, 1},
     kSideways,
     {0, 2, 2, 2, 0, 4, 0xA5, 0xA5, 0, 0, 0, 2, 4, 0, 2, 0x11, 0, 1}},
    // 1 x 2 at four bits: the bottom row skipped.
    {"rle4_bottom_row_skipped_upside_down", 4, 1, 2, {0, 0, 1, 0x77, 0, 1}, kUpsideDown, {1, 0x77, 0, 0, 0, 0, 0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Streams, RunLengthRowEnds, testing::ValuesIn(kRowEndsCases),
                         [](const testing::TestParamInfo<RowEndsCase>& test) { return std::string(test.param.name); });

struct ProfileOverlapCase {
    const char* name;
    LayoutFileRecipe recipe;
    std::int64_t profileFromPixels;  // where the profile starts, from the pixels' first byte
    std::uint32_t profileBytes;
    bool refused;
};

LayoutFileRecipe V5WithProfile(std::uint16_t bitCount, std::uint32_t compression, Bytes stream = {}) {
    LayoutFileRecipe recipe = Recipe(124, bitCount, compression, 5, 4);
    recipe.trailingBytes = 20;
    recipe.runLengthStream = std::move(stream);
    return recipe;
}

// Four rows of 8 bytes; a stream of 12 bytes.
const Bytes kProfileRle8Stream = {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1};
const ProfileOverlapCase kProfileOverlapCases[] = {
    {"rows_hold_the_profile", V5WithProfile(8, 0), 8, 16, true},
    {"profile_runs_into_the_rows", V5WithProfile(8, 0), -4, 5, true},
    {"profile_ends_where_the_rows_start", V5WithProfile(8, 0), -4, 4, false},
    {"profile_starts_after_the_last_row", V5WithProfile(8, 0), 32, 4, false},
    {"profile_starts_in_the_last_row", V5WithProfile(8, 0), 31, 4, true},
    {"stream_holds_the_profile", V5WithProfile(8, 1, kProfileRle8Stream), 4, 4, true},
    {"profile_starts_on_the_end_of_bitmap", V5WithProfile(8, 1, kProfileRle8Stream), 11, 4, true},
    {"profile_starts_after_the_stream", V5WithProfile(8, 1, kProfileRle8Stream), 12, 4, false},
};

class ProfileOverlap : public testing::TestWithParam<ProfileOverlapCase> {};

constexpr std::size_t kProfileDataField = 14 + 112;  // bV5ProfileData, from the info header's start
constexpr std::size_t kProfileSizeField = 14 + 116;

void StoreLittleEndian32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index) bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// A colour profile that shares bytes with the pixels would be mirrored with them: the file is
// refused with the reason, and nothing is written.
TEST_P(ProfileOverlap, IsRefusedWhereTheProfileSharesBytesWithThePixels) {
    const ProfileOverlapCase& c = GetParam();
    std::mt19937 random(14);
    Bytes file = WriteLayoutFile(c.recipe, random);
    const std::int64_t profileStart = std::int64_t{LittleEndian32At(file, 10)} + c.profileFromPixels;
    StoreLittleEndian32(file, kProfileDataField, static_cast<std::uint32_t>(profileStart - 14));
    StoreLittleEndian32(file, kProfileSizeField, c.profileBytes);
    ExactFlipRunner runner;
    const corvane::ExactLayout layout = runner.Layout(file);
    ASSERT_EQ(layout.profileBytes, c.profileBytes);
    const ExactFlipRun run = runner.Flip(file, FlipDirection::LeftToRight);
    EXPECT_EQ(!run.result, c.refused) << run.result.reason;
    if (!c.refused) return;
    EXPECT_EQ(run.result.outcome, FlipOutcome::InputRefused);
    const std::string words = layout.RunLength() ? "overlaps the run-length stream" : "overlaps the pixels";
    EXPECT_NE(run.result.reason.find("a colour profile (bytes " + std::to_string(profileStart) + " to "),
              std::string::npos)
        << run.result.reason;
    EXPECT_NE(run.result.reason.find(words), std::string::npos) << run.result.reason;
    EXPECT_FALSE(run.outputWritten);
    // Uncompressed rows are measured from the headers alone: the layout already refuses them.
    if (!layout.RunLength()) {
        EXPECT_EQ(layout.refusal, run.result.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileOverlap, testing::ValuesIn(kProfileOverlapCases),
                         [](const testing::TestParamInfo<ProfileOverlapCase>& test) {
                             return std::string(test.param.name);
                         });

// Each row one pixel, then end of line: mirrored left to right, every row starts with skips across
// the whole width, so the mirror may take bytes out of all proportion to the stream.
LayoutFileRecipe OnePixelRowsRle8(std::int32_t width, std::int32_t rows) {
    LayoutFileRecipe recipe = Recipe(40, 8, 1, width, rows);
    recipe.colorsUsed = 1;
    for (std::int32_t row = 0; row < rows; ++row) {
        const std::uint8_t ending = row + 1 < rows ? 0 : 1;  // end of line, or of the bitmap
        recipe.runLengthStream.insert(recipe.runLengthStream.end(), {1, 7, 0, ending});
    }
    return recipe;
}

struct PixelCeilingCase {
    const char* name;
    LayoutFileRecipe recipe;
    FlipOptions options;
    std::uint64_t libraryLimit;  // SetPixelLimit's
    bool refused;
};

// Uncompressed rows are flipped a block at a time at any size: only maxPixels bounds them. A
// run-length picture counts its pixels against every limit a flip knows.
const PixelCeilingCase kPixelCeilingCases[] = {
    {"rle_above_the_limit_held_whole", OnePixelRowsRle8(5, 2), {.maxPixelsHeldWhole = 9}, 0, true},
    {"rle_at_the_limit_held_whole", OnePixelRowsRle8(5, 2), {.maxPixelsHeldWhole = 10}, 0, false},
    {"rle_above_max_pixels", OnePixelRowsRle8(5, 2), {.maxPixels = 9, .maxPixelsHeldWhole = 100}, 0, true},
    {"rle_above_the_library_limit", OnePixelRowsRle8(5, 2), {}, 9, true},
    {"rgb_above_the_limits_held_whole_and_library", Recipe(40, 24, 0, 5, 3), {.maxPixelsHeldWhole = 4}, 4, false},
    {"rgb_above_max_pixels", Recipe(40, 24, 0, 5, 3), {.maxPixels = 14}, 0, true},
};

class PixelCeiling : public testing::TestWithParam<PixelCeilingCase> {
protected:
    void TearDown() override { corvane::SetPixelLimit(0); }
};

TEST_P(PixelCeiling, RefusesBeforeAnythingIsWrittenAsTheVerdictSays) {
    const PixelCeilingCase& c = GetParam();
    corvane::SetPixelLimit(c.libraryLimit);
    std::mt19937 random(8);
    const Bytes file = WriteLayoutFile(c.recipe, random);
    ExactFlipRunner runner;

    const corvane::FlipResult verdict = corvane::AdmitToFlipExactly(runner.Layout(file), c.options);
    const ExactFlipRun run = runner.Flip(file, FlipDirection::LeftToRight, c.options);
    EXPECT_EQ(!verdict, c.refused) << verdict.reason;
    EXPECT_EQ(!run.result, c.refused) << run.result.reason;
    if (c.refused) {
        EXPECT_EQ(run.result.outcome, FlipOutcome::InputRefused);
        EXPECT_EQ(run.result.refusal, LayoutRefusal::AbovePixelLimit);
        EXPECT_EQ(run.result.reason, verdict.reason);
        EXPECT_NE(run.result.reason.find("pixels exceeds the limit of"), std::string::npos) << run.result.reason;
        EXPECT_FALSE(run.outputWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PixelCeiling, testing::ValuesIn(kPixelCeilingCases),
                         [](const testing::TestParamInfo<PixelCeilingCase>& test) {
                             return std::string(test.param.name);
                         });

// 1,334 bytes whose left-to-right mirror would take 2 GB: refused at once by a flip that holds
// pictures of 2^28 pixels whole, as the tool's and the Python module's do.
TEST(PixelCeiling, AFileOfAFewBytesIsNotAllowedToWriteGigabytes) {
    std::mt19937 random(9);
    const Bytes file = WriteLayoutFile(OnePixelRowsRle8(std::numeric_limits<std::int32_t>::max(), 64), random);
    ExactFlipRunner runner;
    const ExactFlipRun run =
        runner.Flip(file, FlipDirection::LeftToRight, FlipOptions{.maxPixelsHeldWhole = std::uint64_t{1} << 28});
    EXPECT_EQ(run.result.outcome, FlipOutcome::InputRefused);
    EXPECT_EQ(run.result.reason, "2147483647 x 64 pixels exceeds the limit of 268435456");
    EXPECT_FALSE(run.outputWritten);
}

// Rows longer than the flip holds whole (4 MiB) go in pieces: both ways at once, too, writes the
// bytes of a top-to-bottom flip followed by a left-to-right one, at a depth of whole bytes and one
// of pixels within bytes, whole and with its top row missing.
TEST(ExactFlipLongRows, BothWaysAtOnceWritesTheBytesOfOneFlipAfterTheOther) {
    struct Shape {
        std::uint16_t bitCount;
        std::int32_t width;
    };
    ExactFlipRunner runner;
    std::mt19937 random(5);
    for (const Shape shape : {Shape{32, 1100001}, Shape{4, 9000003}}) {
        BmpFields fields;
        fields.bitCount = shape.bitCount;
        fields.width = shape.width;
        fields.height = 3;
        const std::uint32_t tableBytes = shape.bitCount <= 8 ? 4u << shape.bitCount : 0;
        fields.offBits = 54 + tableBytes;
        const std::size_t rowBytes = (static_cast<std::size_t>(shape.width) * shape.bitCount + 31) / 32 * 4;
        Bytes body(tableBytes + 3 * rowBytes);
        for (std::uint8_t& byte : body) byte = static_cast<std::uint8_t>(random());
        const Bytes whole = BuildBmp(fields, body);
        const Bytes cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(rowBytes / 2));
        for (const Bytes& input : {whole, cut}) {
            SCOPED_TRACE(std::to_string(shape.bitCount) + " bits" + (input.size() < whole.size() ? ", cut" : ""));
            const ExactFlipRun both = runner.Flip(input, FlipDirection::Both);
            ASSERT_TRUE(both.result) << both.result.reason;
            const ExactFlipRun vertical = runner.Flip(input, FlipDirection::TopToBottom);
            ASSERT_TRUE(vertical.result) << vertical.result.reason;
            const ExactFlipRun then = runner.Flip(vertical.output, FlipDirection::LeftToRight);
            ASSERT_TRUE(then.result) << then.result.reason;
            EXPECT_TRUE(both.output == then.output);
        }
    }
}

}  // namespace CORVANE_TEST_FILE
