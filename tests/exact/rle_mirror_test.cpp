// The run-length mirror: streams decoded, mirrored and encoded again, checked against pictures
// written out by hand and against a plain decoder kept apart from the library's.

#include "rle_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "rle_encoder.h"
#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

using corvane::FlipDirection;
using corvane::RleMirrorPlan;
using corvane::RleScan;
using corvane::RleStreamShape;
using Bytes = std::vector<std::uint8_t>;

// Checks the library's run-length mirror end to end. Flip places a stream in a temporary file
// between filler bytes and two trailing bytes, and ScanRleStream reads it into a RleMirrorPlan.
// WriteMirroredRleStream is called only after a Whole or BrokenOff scan, and writes the mirrored
// stream from that plan and the same still-open input file. The written bytes go through Decode,
// the test's own decoder, into a Picture whose row 0 is the bottom. They are compared with
// hand-written or random pictures passed through Mirrored, across table cases for decoding,
// refusals, broken-off streams, group limits and row bodies encoded forward and reversed.
constexpr int kSkipped = -1;
// FileHolding writes this many 0xEE bytes ahead of each stream, and ShapeOf hands the same number
// to the scan as the stream's start, so the two must agree.
constexpr std::uint64_t kStreamOffset = 7;  // some header bytes before the stream

// Rows bottom-up, as the stream holds them; kSkipped marks a pixel the stream skips.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    // Holds width × rows entries laid out row by row from the bottom, each a palette index or
    // kSkipped; Blank sizes it and At indexes it.
    std::vector<int> pixels;

    // The index is row * width + column: in a picture 4 wide, row 1 column 2 is entry 6.
    int& At(std::uint32_t row, std::uint32_t column) { return pixels[row * width + column]; }
    // The defaulted comparison takes width, rows and every pixel, skipped marks included, so a
    // pixel written where the expected picture has none makes two pictures unequal.
    bool operator==(const Picture&) const = default;
};

Picture Blank(std::uint32_t width, std::uint32_t rows) {
    // Every pixel starts as kSkipped, so anything a stream never reaches stays skipped; the width
    // is widened to size_t before the multiplication.
    return Picture{width, rows, std::vector<int>(static_cast<std::size_t>(width) * rows, kSkipped)};
}

// Rows given top row first, as they are read on the page.
Picture FromRowsTopFirst(std::uint32_t width, const std::vector<std::vector<int>>& topFirst) {
    // topFirst[0] lands in the highest row: for {{3,3,3,3},{7,7,9,9}} row 1 holds the threes and
    // row 0 holds 7,7,9,9. Each inner vector needs at least width entries.
    Picture picture = Blank(width, static_cast<std::uint32_t>(topFirst.size()));
    for (std::uint32_t i = 0; i < picture.rows; ++i) {
        for (std::uint32_t column = 0; column < width; ++column)
            picture.At(picture.rows - 1 - i, column) = topFirst[i][column];
    }
    return picture;
}

Picture Mirrored(Picture picture, FlipDirection direction) {
    // The result starts as a copy, so with a direction matching neither branch, such as
    // Unmirrored, the picture comes back unchanged; for the two mirrors every pixel of the copy is
    // overwritten.
    Picture result = picture;
    for (std::uint32_t row = 0; row < picture.rows; ++row) {
        for (std::uint32_t column = 0; column < picture.width; ++column) {
            if (direction == FlipDirection::TopToBottom)
                result.At(picture.rows - 1 - row, column) = picture.At(row, column);
            if (direction == FlipDirection::LeftToRight)
                result.At(row, picture.width - 1 - column) = picture.At(row, column);
        }
    }
    return result;
}

// A decoder of the test's own for streams the library wrote (which must be lawful and whole).
Picture Decode(const Bytes& stream, std::uint32_t width, std::uint32_t rows, int depth) {
    // Reads the usual BMP run-length pairs. A nonzero first byte is an encoded run. After a zero
    // first byte, 0 ends the line, 1 ends the bitmap, 2 starts a delta, and 3 or more starts an
    // absolute run. Rows count upward from the bottom.
    Picture picture = Blank(width, rows);
    std::size_t at = 0;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    // EXPECT_LT records each pixel outside the picture as a failure but lets decoding go on; the
    // column still advances, so every later pixel of an overlong run is flagged too.
    auto put = [&](int index) {
        EXPECT_LT(row, rows);
        EXPECT_LT(column, width);
        if (row < rows && column < width) picture.At(row, column) = index;
        ++column;
    };
    // Needs a whole pair; a lone trailing byte ends the loop and is reported as a stream without
    // end of bitmap.
    while (at + 1 < stream.size()) {
        const int first = stream[at];
        const int second = stream[at + 1];
        at += 2;
        if (first > 0) {
            // At depth 4 the run alternates high and low nibbles: (5, 0x12) gives 1, 2, 1, 2, 1.
            for (int i = 0; i < first; ++i) put(depth == 8 ? second : (i % 2 == 0 ? second >> 4 : second & 15));
        } else if (second == 0) {
            // End of line moves one row up to column 0; whatever is left of the row stays skipped.
            ++row;
            column = 0;
        } else if (second == 1) {
            // End of bitmap must be the last pair, so any byte after it fails here. Rows not
            // reached stay skipped, as in the early end of bitmap case.
            EXPECT_EQ(at, stream.size()) << "end of bitmap before the stream's end";
            return picture;
        } else if (second == 2) {
            // A delta adds its first byte to the column and its second to the row, keeping the
            // column; stream.at throws if the two bytes are missing. In the delta case: pixel 1 at
            // column 0, delta (2, 0) to column 3, pixel 2, delta (0, 1) to row 1 column 4, pixel
            // 3.
            column += stream.at(at);
            row += stream.at(at + 1);
            at += 2;
        } else {
            // Data bytes are one per pixel at depth 8, and half as many rounded up at depth 4, so
            // three 4-bit pixels take 2 bytes.
            const std::size_t bytes = depth == 8 ? second : (second + 1) / 2;
            for (int i = 0; i < second; ++i) {
                // At depth 4 pixel i sits in byte i / 2, in the high nibble for even i.
                const int byte = stream.at(at + (depth == 8 ? i : i / 2));
                put(depth == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 15));
            }
            // Runs are padded to an even byte count: 3 data bytes take 4 and 2 take 2, as in {0,
            // 3, 9, 8, 7, 0}.
            at += bytes + bytes % 2;
        }
    }
    // Reached only when the stream runs out of pairs before an end of bitmap; the picture decoded
    // so far is still returned for comparison.
    ADD_FAILURE() << "stream without end of bitmap";
    return picture;
}

// The scan's verdict, and the written stream, which stays empty unless the scan was Whole or
// BrokenOff.
struct Flipped {
    RleScan scan;
    Bytes stream;
};

std::FILE* FileHolding(const Bytes& stream) {
    // Lays out kStreamOffset bytes of 0xEE, the stream, then 0xAB 0xCD in an unnamed temporary
    // file. The flush puts the bytes in the file before the library reads it, and the position is
    // left after the last byte.
    std::FILE* file = std::tmpfile();
    Bytes bytes(kStreamOffset, 0xEE);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    bytes.insert(bytes.end(), {0xAB, 0xCD});  // bytes after the stream, which it must not take
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    return file;
}

Bytes ReadAll(std::FILE* file) {
    Bytes bytes;
    // Rewinds first because the writer leaves the position at the end of what it wrote, then reads
    // byte by byte until EOF.
    std::rewind(file);
    for (int byte = std::fgetc(file); byte != EOF; byte = std::fgetc(file))
        bytes.push_back(static_cast<std::uint8_t>(byte));
    return bytes;
}

RleStreamShape ShapeOf(std::uint64_t streamBytes, std::uint32_t width, std::uint32_t rows, int depth) {
    // The room given is the stream's size plus the two trailing bytes FileHolding appends. A scan
    // that stops at the end of bitmap reports fewer input bytes than the room; one that breaks off
    // reads the trailing bytes too.
    return RleStreamShape{kStreamOffset, streamBytes + 2, width, rows, depth};
}

// Scans before writing: ScanRleStream fills the plan from the input file, and
// WriteMirroredRleStream then reads that same file by the plan, so the input is closed only after
// the write. A Refused scan writes nothing.
Flipped Flip(const Bytes& stream, std::uint32_t width, std::uint32_t rows, int depth, FlipDirection direction,
             const corvane::RleGroupLimits& limits = {}) {
    std::FILE* input = FileHolding(stream);
    RleMirrorPlan plan;
    Flipped flipped;
    flipped.scan = ScanRleStream(input, ShapeOf(stream.size(), width, rows, depth), direction, plan, limits);
    if (flipped.scan.status == RleScan::Status::Whole || flipped.scan.status == RleScan::Status::BrokenOff) {
        std::FILE* output = std::tmpfile();
        EXPECT_TRUE(WriteMirroredRleStream(input, plan, output));
        flipped.stream = ReadAll(output);
        std::fclose(output);
        // The scan's outputStreamBytes must predict the written length exactly.
        EXPECT_EQ(flipped.stream.size(), flipped.scan.outputStreamBytes);
    }
    std::fclose(input);
    return flipped;
}

// One row of the decode table: bit depth, width and a stream, with the picture it should hold; the
// row count is the length of topFirst.
struct DecodeCase {
    const char* name;
    int depth;
    std::uint32_t width;
    Bytes stream;
    std::vector<std::vector<int>> topFirst;  // the picture the stream holds, top row first
};

// A one-character alias so the tables below read as pictures.
const int _ = kSkipped;

std::vector<DecodeCase> DecodeCases() {
    // In the first case, {2,7,2,9} fills row 0 with 7,7,9,9, the end of line moves to row 1, {4,3}
    // fills it with threes, and {0,1} ends the bitmap. The four-bit run of five takes three data
    // bytes and one pad byte before its end of line.
    return {
        {"encoded runs and end of line", 8, 4, {2, 7, 2, 9, 0, 0, 4, 3, 0, 1}, {{3, 3, 3, 3}, {7, 7, 9, 9}}},
        {"end of line leaves the rest skipped",
         8,
         4,
         {1, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},
         {{1, 2, 3, _}, {5, _, _, _}}},
        {"delta within a row and upwards",
         8,
         5,
         {1, 1, 0, 2, 2, 0, 1, 2, 0, 2, 0, 1, 1, 3, 0, 1},
         {{_, _, _, _, 3}, {1, _, _, 2, _}}},
        {"early end of bitmap", 8, 3, {3, 4, 0, 1}, {{_, _, _}, {_, _, _}, {4, 4, 4}}},
        {"absolute run padded", 8, 4, {0, 3, 9, 8, 7, 0, 1, 6, 0, 1}, {{9, 8, 7, 6}}},
        {"run ending at the row's end, then end of line", 8, 3, {3, 2, 0, 0, 3, 1, 0, 1}, {{1, 1, 1}, {2, 2, 2}}},
        {"four-bit runs alternate their nibbles", 4, 5, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        {"four-bit odd absolute run", 4, 4, {0, 3, 0x45, 0x60, 1, 0x77, 0, 1}, {{4, 5, 6, 7}}},
        {"four-bit absolute run of five",
         4,
         6,
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 0x88, 0, 0, 1, 0xF0, 0, 1},
         {{15, _, _, _, _, _}, {8, 8, _, _, _, _}, {1, 2, 3, 4, 5, _}}},
        {"end of line on the last row before the end of bitmap",
         8,
         2,
         {2, 1, 0, 0, 2, 2, 0, 0, 0, 1},
         {{2, 2}, {1, 1}}},
    };
}

// Runs every DecodeCase through Flip for both mirrors.
class RleDecodeTable : public testing::TestWithParam<DecodeCase> {};

// Mirroring both ways through the library and decoding with the test's decoder gives the
// picture written by hand, mirrored; mirroring that again gives it back.
TEST_P(RleDecodeTable, MirrorsThePictureTheStreamHolds) {
    const DecodeCase& c = GetParam();
    const Picture expected = FromRowsTopFirst(c.width, c.topFirst);
    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        const Flipped once = Flip(c.stream, c.width, expected.rows, c.depth, direction);
        ASSERT_EQ(once.scan.status, RleScan::Status::Whole) << once.scan.refusal;
        // The scan must stop at the end of bitmap, short of the two trailing bytes inside the
        // room.
        EXPECT_EQ(once.scan.inputStreamBytes, c.stream.size());
        EXPECT_EQ(Decode(once.stream, c.width, expected.rows, c.depth), Mirrored(expected, direction));
        // Mirroring the library's own output must restore the hand-written picture.
        const Flipped twice = Flip(once.stream, c.width, expected.rows, c.depth, direction);
        ASSERT_EQ(twice.scan.status, RleScan::Status::Whole) << twice.scan.refusal;
        EXPECT_EQ(Decode(twice.stream, c.width, expected.rows, c.depth), expected);
        const Flipped thrice = Flip(twice.stream, c.width, expected.rows, c.depth, direction);
        // A third mirror must give back the first output byte for byte. For this picture, the
        // output is then the same whether its input came from the table or from the library.
        EXPECT_EQ(thrice.stream, once.stream);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, RleDecodeTable, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase>& param) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character of the case's name becomes '_'; the unsigned char
                             // cast keeps isalnum defined for any byte.
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Ends of line past every row leave nothing missing: the stream is whole without its end of
// bitmap, and ends before a lone byte that follows.
TEST(RleMirror, StreamEndingAfterTheLastRowWithoutEndOfBitmapIsWhole) {
    // Two rows, each closed by an end of line: the second end of line moves past the last row, and
    // no end of bitmap follows.
    const Bytes stream = {2, 1, 0, 0, 2, 2, 0, 0};
    std::FILE* input = FileHolding(stream);
    RleMirrorPlan plan;
    // The room is one byte longer than the stream, so only the 0xAB after it lies inside: a single
    // byte that cannot form a pair.
    const RleScan scan = ScanRleStream(input, RleStreamShape{kStreamOffset, stream.size() + 1, 2, 2, 8},
                                       FlipDirection::TopToBottom, plan);
    EXPECT_EQ(scan.status, RleScan::Status::Whole);
    EXPECT_EQ(scan.inputStreamBytes, stream.size());
    std::FILE* output = std::tmpfile();
    ASSERT_TRUE(WriteMirroredRleStream(input, plan, output));
    // The rows swap, the end of line after the last row is dropped and an end of bitmap is added.
    EXPECT_EQ(ReadAll(output), (Bytes{2, 2, 0, 0, 2, 1, 0, 1}));
    std::fclose(output);
    std::fclose(input);
}

TEST(RleMirror, UnmirroredCopiesAWholeStreamUnchanged) {
    // Pixel 5, a delta of one right and one up, a padded absolute run 1, 2, 3, two ends of line
    // and the end of bitmap; Unmirrored must copy all of it as read, deltas and padding included.
    const Bytes stream = {1, 5, 0, 2, 1, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1};
    const Flipped copy = Flip(stream, 6, 3, 8, FlipDirection::Unmirrored);
    ASSERT_EQ(copy.scan.status, RleScan::Status::Whole);
    EXPECT_EQ(copy.stream, stream);
}

struct StreamRefusalCase {
    const char* name;
    int depth;
    std::uint32_t width;
    std::uint32_t rows;
    Bytes stream;
    std::string refusal;
};

class RleRefusalTable : public testing::TestWithParam<StreamRefusalCase> {};

// The refusal text is compared exactly, so any change of wording in the library must be matched
// here.
TEST_P(RleRefusalTable, RefusesPixelsOutsideThePicture) {
    const StreamRefusalCase& c = GetParam();
    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        const Flipped flipped = Flip(c.stream, c.width, c.rows, c.depth, direction);
        EXPECT_EQ(flipped.scan.status, RleScan::Status::Refused);
        EXPECT_EQ(flipped.scan.refusal, c.refusal);
    }
}

// From column 0 a delta of 5 lands past a row 4 wide. From row 0 a delta of 2 upward lands past
// two rows. In a picture one row tall, the end of line moves to row 1, and the run of one that
// follows has no row to land in.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleRefusalTable,
    testing::Values(
        StreamRefusalCase{"DeltaPastRowEnd", 8, 4, 2, {0, 2, 5, 0, 0, 1}, "run-length delta past the picture"},
        StreamRefusalCase{"DeltaAboveTopRow", 8, 4, 2, {0, 2, 0, 2, 0, 1}, "run-length delta past the picture"},
        StreamRefusalCase{"DataAfterLastRow", 8, 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}, "run-length data past the last row"}),
    [](const testing::TestParamInfo<StreamRefusalCase>& param) { return param.param.name; });

// Encoders that write a row's padding as pixels run past the row's end: what lies outside the
// picture is dropped, and the rest flips.
TEST(RleMirror, PixelsPastARowsEndAreDropped) {
    // At depth 8: three 1s, then a run of two 7s whose second pixel falls past column 3. At depth
    // 4: a 0, then an absolute run 1, 2, 3, 4 whose last pixel falls outside.
    struct Case {
        int depth;
        Bytes stream;
        std::vector<int> bottomRow;
    };
    const Case cases[] = {
        {8, {3, 1, 2, 7, 0, 1}, {1, 1, 1, 7}},
        {4, {1, 0, 0, 4, 0x12, 0x34, 0, 1}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        Picture expected = Blank(4, 2);
        // Only the bottom row is filled; the upper row stays skipped.
        for (std::uint32_t column = 0; column < 4; ++column) expected.At(0, column) = c.bottomRow[column];
        for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
            const Flipped flipped = Flip(c.stream, 4, 2, c.depth, direction);
            ASSERT_EQ(flipped.scan.status, RleScan::Status::Whole) << flipped.scan.refusal;
            // Decode fails on any pixel outside the picture, so this also checks that the dropped
            // pixels are not written back.
            EXPECT_EQ(Decode(flipped.stream, 4, 2, c.depth), Mirrored(expected, direction)) << c.depth;
        }
    }
}

TEST(RleMirror, StreamBrokenOffCountsTheRowsItDidNotReach) {
    // Five rows; the stream fills row 0, starts row 1 and ends inside an absolute run.
    const Bytes stream = {3, 4, 0, 0, 1, 9, 0, 4, 1, 2};
    for (const FlipDirection direction :
         {FlipDirection::TopToBottom, FlipDirection::LeftToRight, FlipDirection::Unmirrored}) {
        // Unmirrored is covered too: Mirrored leaves its picture as is, and Decode still demands
        // that the written stream end with an end of bitmap.
        const Flipped flipped = Flip(stream, 6, 5, 8, direction);
        ASSERT_EQ(flipped.scan.status, RleScan::Status::BrokenOff);
        // Rows 2, 3 and 4 were never reached; row 1, which was begun, is not counted.
        EXPECT_EQ(flipped.scan.missingRows, 3u);
        EXPECT_EQ(flipped.scan.inputStreamBytes, stream.size() + 2);  // every byte the file holds
        Picture expected = Blank(6, 5);
        for (std::uint32_t column = 0; column < 3; ++column) expected.At(0, column) = 4;
        expected.At(1, 0) = 9;
        expected.At(1, 1) = 1;
        expected.At(1, 2) = 2;
        expected.At(1, 3) = 0xAB;  // the bytes after the stream are the file's, read as the run's
        expected.At(1, 4) = 0xCD;
        EXPECT_EQ(Decode(flipped.stream, 6, 5, 8), Mirrored(expected, direction));
    }
}

Picture RandomPicture(std::mt19937& random, std::uint32_t width, std::uint32_t rows, int depth, bool holes) {
    Picture picture = Blank(width, rows);
    // Indices cover the whole palette: 0 to 255 at depth 8, 0 to 15 at depth 4.
    std::uniform_int_distribution<int> index(0, depth == 8 ? 255 : 15);
    std::uniform_int_distribution<int> chance(0, 99);
    int current = index(random);
    for (int& pixel : picture.pixels) {
        // About 40% of pixels start a change. Half of those draw a new index, and half flip the
        // lowest bit, which keeps the value in range and makes neighbours such as 6, 7, 6 that
        // suit four-bit alternating runs. The rest repeat the current value and form runs.
        if (chance(random) < 40) current = chance(random) < 50 ? index(random) : current ^ 1;
        pixel = current;
        // With holes, about 4% of pixels become skipped.
        if (holes && chance(random) < 4) pixel = kSkipped;
    }
    return picture;
}

// A stream of the picture: every pixel in an absolute run or a single encoded run, skipped
// pixels by deltas, one end of line a row.
Bytes PlainStream(const Picture& picture, int depth) {
    // The stream takes 2 bytes a pixel, 4 a skipped pixel, 2 a row and 2 for the end. A 37 × 11
    // picture without holes takes 814 + 22 + 2 = 838 bytes.
    Bytes stream;
    for (std::uint32_t row = 0; row < picture.rows; ++row) {
        for (std::uint32_t column = 0; column < picture.width; ++column) {
            const int pixel = picture.pixels[row * picture.width + column];
            if (pixel == kSkipped) {
                // A delta of one column right and no rows up.
                stream.insert(stream.end(), {0, 2, 1, 0});
            } else {
                // At depth 4 a run of one reads only the high nibble, so the pixel is shifted into
                // it; pixels up to 15 give at most 240.
                stream.insert(stream.end(), {1, static_cast<std::uint8_t>(depth == 4 ? pixel << 4 : pixel)});
            }
        }
        // Each row ends with an end of line, the last row included.
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

TEST(RleMirror, FullRowsTakeAsManyBytesMirroredAsNot) {
    // Fixed seeds keep the pictures the same every run. The one generator is shared, so each depth
    // and direction gets its own picture.
    std::mt19937 random(2024);
    for (const int depth : {8, 4}) {
        for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
            const Picture picture = RandomPicture(random, 37, 11, depth, false);
            const Flipped once = Flip(PlainStream(picture, depth), 37, 11, depth, direction);
            const Flipped twice = Flip(once.stream, 37, 11, depth, direction);
            // Full rows must take the same byte count in both directions.
            EXPECT_EQ(twice.stream.size(), once.stream.size());
            EXPECT_EQ(Decode(twice.stream, 37, 11, depth), picture);
        }
    }
}

TEST(RleMirror, PicturesWithHolesComeBackFromTwoMirrors) {
    std::mt19937 random(7);
    for (const int depth : {8, 4}) {
        for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
            const Picture picture = RandomPicture(random, 300, 9, depth, true);
            const Flipped once = Flip(PlainStream(picture, depth), 300, 9, depth, direction);
            EXPECT_EQ(Decode(once.stream, 300, 9, depth), Mirrored(picture, direction));
            const Flipped twice = Flip(once.stream, 300, 9, depth, direction);
            EXPECT_EQ(Decode(twice.stream, 300, 9, depth), picture);
            // Runs must compress to under half of the plain stream, which spends at least 2 bytes
            // a pixel.
            EXPECT_LT(once.stream.size(), PlainStream(picture, depth).size() / 2);
        }
    }
}

// Runs in the picture: encoded runs of long stretches, absolute runs between; within a few bytes
// of the shortest stream the runs allow.
TEST(RleMirror, EncodesRunsAndAbsoluteRunsCompactly) {
    Picture picture = Blank(300, 1);
    for (std::uint32_t column = 0; column < 300; ++column)
        picture.At(0, column) = column < 280 ? 5 : static_cast<int>(column) - 200;
    // A count byte holds at most 255, so the 280 fives cannot fit one encoded run. One row needs
    // no end of line before the end of bitmap.
    const Flipped flipped = Flip(PlainStream(picture, 8), 300, 1, 8, FlipDirection::LeftToRight);
    // 20 pixels in one absolute run (22 bytes), 280 in two encoded runs (4), end of bitmap (2).
    EXPECT_EQ(flipped.stream.size(), 28u);
}

// Top to bottom through groups of a few pixels and rows, and so few checkpoints that groups are
// merged and decoded again through finer ones: the same stream as in one group.
TEST(RleMirror, SmallGroupsWriteTheSameStream) {
    std::mt19937 random(31);
    for (const int depth : {8, 4}) {
        const Picture picture = RandomPicture(random, 23, 41, depth, true);
        Bytes stream = PlainStream(picture, depth);
        // Rows left empty, skipped by deltas and ends of line.
        stream.insert(stream.begin(), {0, 2, 3, 4, 0, 0});
        // The prefix's delta of 3 right and 4 up reaches row 4, and its end of line moves to row 5
        // column 0. The picture therefore sits five rows up, with rows 0 to 4 empty.
        const std::uint32_t rows = picture.rows + 5;
        const Flipped whole = Flip(stream, 23, rows, depth, FlipDirection::TopToBottom);
        ASSERT_EQ(whole.scan.status, RleScan::Status::Whole);
        // Three sets of limits, each of which must give the same bytes as the default.
        for (const corvane::RleGroupLimits limits :
             {corvane::RleGroupLimits{40, 3, 3}, corvane::RleGroupLimits{23, 2, 2},
              corvane::RleGroupLimits{64, 1, 5}}) {
            const Flipped grouped = Flip(stream, 23, rows, depth, FlipDirection::TopToBottom, limits);
            ASSERT_EQ(grouped.scan.status, RleScan::Status::Whole);
            EXPECT_EQ(grouped.stream, whole.stream);
        }
        // The expected picture shifts each row up by five to match the prefix.
        Picture tall = Blank(23, rows);
        for (std::uint32_t row = 0; row < picture.rows; ++row) {
            for (std::uint32_t column = 0; column < 23; ++column)
                tall.At(row + 5, column) = picture.pixels[row * 23 + column];
        }
        EXPECT_EQ(Decode(whole.stream, 23, rows, depth), Mirrored(tall, FlipDirection::TopToBottom));
    }
}

TEST(RleMirror, FourBitRunsTakeAlternatingPixels) {
    Picture picture = Blank(12, 1);
    // Columns 0 to 9 alternate 1 and 2, and columns 10 and 11 hold 7.
    for (std::uint32_t column = 0; column < 12; ++column) picture.At(0, column) = column < 10 ? 1 + column % 2 : 7;
    const Flipped flipped = Flip(PlainStream(picture, 4), 12, 1, 4, FlipDirection::TopToBottom);
    // One four-bit run of 10 with nibbles 1 and 2 covers the alternation, and a run of 2 covers
    // the sevens; a one-row TopToBottom mirror changes nothing.
    EXPECT_EQ(flipped.stream, (Bytes{10, 0x12, 2, 0x77, 0, 1}));
}

// The encoder's choices hang on each stretch and its neighbours alone: a row takes as many bytes
// written right to left, which keeps a stream's length through two mirrors.
TEST(RleMirror, RowBodyTakesAsManyBytesReversed) {
    std::mt19937 random(99);
    for (int trial = 0; trial < 4000; ++trial) {
        const int depth = trial % 2 == 0 ? 8 : 4;
        // Every third trial draws lengths from 1 to 700, and the rest from 1 to 40.
        const std::uint32_t length = 1 + random() % (trial % 3 == 0 ? 700 : 40);
        std::vector<std::uint8_t> indices(length);
        // No pixel is skipped.
        const std::vector<std::uint8_t> skipped(length, 0);
        // Every fourth trial draws from only 3 indices, which makes repeats common.
        const int palette = trial % 4 == 0 ? 3 : (depth == 4 ? 16 : 256);
        int current = 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            const int chance = static_cast<int>(random() % 100);
            if (chance < 20) current = static_cast<int>(random() % palette);
            // 20% of positions draw a new value, and another 20% copy the value two back, building
            // alternations such as 4, 9, 4, 9; the i >= 2 guard keeps the look-back inside the
            // row.
            if (chance >= 20 && chance < 40 && i >= 2) current = indices[i - 2];
            indices[i] = static_cast<std::uint8_t>(current);
        }
        corvane::RleSink forward;
        EncodeRowBody(forward, depth, {0, 0, length, indices.data(), skipped.data()});
        std::reverse(indices.begin(), indices.end());
        corvane::RleSink backward;
        EncodeRowBody(backward, depth, {0, 0, length, indices.data(), skipped.data()});
        // Only the byte counts are compared, not the bytes.
        ASSERT_EQ(forward.Count(), backward.Count()) << "trial " << trial;
    }
}

// Pictures saved by another program's encoder: mirrored, their streams stay as short (within 2%)
// and come back to the same picture after two mirrors.
TEST(RleMirror, SavedPicturesMirrorAsCompactlyAsTheirEncoderWroteThem) {
    for (const char* name : {"pal8rle.bmp", "pal4rle.bmp"}) {
        const Bytes file =
            testing_support::ReadFileBytes(std::string(CORVANE_TEST_DATA_DIR) + "/bmpsuite/good/" + name);
        // BMP header fields: pixel data offset at 10, width at 18, height at 22, and bits per
        // pixel at 28, whose low byte is enough for 4 or 8.
        const std::uint32_t offset = testing_support::LittleEndian32At(file, 10);
        const std::uint32_t width = testing_support::LittleEndian32At(file, 18);
        const std::uint32_t rows = testing_support::LittleEndian32At(file, 22);
        const int depth = file[28];
        // The stream runs to the file's end, trailing bytes included.
        const Bytes stream(file.begin() + offset, file.end());
        for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
            const Flipped once = Flip(stream, width, rows, depth, direction);
            ASSERT_EQ(once.scan.status, RleScan::Status::Whole) << name;
            // The integer form of: mirrored size at most 1.02 times the saved size.
            EXPECT_LE(once.stream.size() * 100, stream.size() * 102) << name;
            const Flipped twice = Flip(once.stream, width, rows, depth, direction);
            EXPECT_EQ(twice.stream.size(), once.stream.size()) << name;
            // The saved stream is cut at the length the scan took, since Decode fails on any byte
            // after the end of bitmap.
            EXPECT_EQ(
                Decode(twice.stream, width, rows, depth),
                Decode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(once.scan.inputStreamBytes)),
                       width, rows, depth))
                << name;
        }
    }
}

}  // namespace CORVANE_TEST_FILE
