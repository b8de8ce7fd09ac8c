// The run-length mirror at the edges: pictures claiming far more than the stream holds, wide rows
// decoded in groups, and reads and writes that fail.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "failing_stream.h"
#include "rle_mirror.h"
#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

using corvane::FlipDirection;
using corvane::RleMirrorPlan;
using corvane::RleScan;
using corvane::RleStreamShape;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMostRows = std::numeric_limits<std::int32_t>::max();

std::FILE* FileOfBytes(const Bytes& stream) {
    std::FILE* file = std::tmpfile();
    std::fwrite(stream.data(), 1, stream.size(), file);
    std::fflush(file);
    return file;
}

// Rows skipped by deltas of 255 rows each, two pixels on the row after, then the end of bitmap.
Bytes SkippingStream(int deltas) {
    static const Bytes delta = {0, 2, 0, 255};
    static const Bytes end = {2, 0x33, 0, 1};
    Bytes stream;
    for (int i = 0; i < deltas; ++i) stream.insert(stream.end(), delta.begin(), delta.end());
    stream.insert(stream.end(), end.begin(), end.end());
    return stream;
}

// The plan of a picture claiming 2^31 - 1 rows: the deltas up to the pixels counted as the stream
// holds them, and every row above the pixels closed by an end of line, counted without a step per row.
TEST(RleMirrorLimits, HugeClaimedPictureSkippedByDeltasIsPlannedWithoutWalkingIt) {
    const Bytes stream = SkippingStream(24);  // 100 bytes
    ASSERT_EQ(stream.size(), 100u);
    std::FILE* input = FileOfBytes(stream);
    const RleStreamShape shape{0, stream.size(), 9, kMostRows, 8};
    const std::uint64_t pixelsRow = 24 * 255;

    RleMirrorPlan plan;
    const RleScan sideways = ScanRleStream(input, shape, FlipDirection::LeftToRight, plan);
    ASSERT_EQ(sideways.status, RleScan::Status::Whole);
    // 24 deltas up to the row (the first also 7 pixels right), the run, an end of line closing each
    // row from there to the top, the end of bitmap.
    EXPECT_EQ(sideways.outputStreamBytes, 4 * 24 + 2 + 2 * (kMostRows - pixelsRow) + 2);

    // Top to bottom the two pixels go near the top: the deltas up to them are the stream itself.
    const RleScan upright = ScanRleStream(input, shape, FlipDirection::TopToBottom, plan);
    ASSERT_EQ(upright.status, RleScan::Status::Whole);
    const std::uint64_t up = kMostRows - 1 - pixelsRow;
    EXPECT_EQ(upright.outputStreamBytes, 4 * ((up + 254) / 255) + 2 + 2 * (pixelsRow + 1) + 2);
    std::fclose(input);
}

// Rows skipped by deltas in the input stay skipped by deltas; only the rows above the last pixels
// take an end of line each.
TEST(RleMirrorLimits, RowsSkippedByDeltasWriteOnlyWhatTheyMust) {
    const Bytes stream = SkippingStream(24);
    std::FILE* input = FileOfBytes(stream);
    const std::uint32_t rows = 24 * 255 + 3;
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), 9, rows, 8}, FlipDirection::LeftToRight, plan);
    ASSERT_EQ(scan.status, RleScan::Status::Whole);
    std::FILE* output = std::tmpfile();
    ASSERT_TRUE(WriteMirroredRleStream(input, plan, output));
    std::rewind(output);
    Bytes written(static_cast<std::size_t>(scan.outputStreamBytes));
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), output), written.size());
    EXPECT_EQ(std::fgetc(output), EOF);
    Bytes expected = SkippingStream(24);
    expected[2] = 7;  // the first delta also moves to the mirrored pixels' column
    expected.insert(expected.end() - 2, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(written, expected);
    std::fclose(output);
    std::fclose(input);
}

// A pixel at each row's start moves to its end when mirrored: 33 MB of deltas a row, 33 GB for
// the stream, planned without walking them (the caller refuses a stream too long for its file).
TEST(RleMirrorLimits, HugeMirroredStreamIsPlannedWithoutWalkingIt) {
    Bytes stream;
    for (int row = 0; row < 1000; ++row) stream.insert(stream.end(), {1, 6, 0, 0});
    stream.insert(stream.end(), {0, 1});
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), kMostRows, 1000, 8}, FlipDirection::LeftToRight, plan);
    ASSERT_EQ(scan.status, RleScan::Status::Whole);
    const std::uint64_t deltasToRowEnd = 4 * ((kMostRows - 1 + 254) / 255);
    // Each row: deltas to its last pixel and the pixel; an end of line between rows; the end of bitmap.
    EXPECT_EQ(scan.outputStreamBytes, 1000 * (deltasToRowEnd + 2) + 999 * 2 + 2);
    std::fclose(input);
}

TEST(RleMirrorLimits, BrokenOffStreamOfAHugePictureCountsItsMissingRows) {
    Bytes stream = SkippingStream(3);
    stream.resize(stream.size() - 2);  // no end of bitmap
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), 9, kMostRows, 4}, FlipDirection::LeftToRight, plan);
    ASSERT_EQ(scan.status, RleScan::Status::BrokenOff);
    EXPECT_EQ(scan.missingRows, kMostRows - 1 - 3 * 255u);
    EXPECT_EQ(scan.inputStreamBytes, stream.size());
    // The rows the stream did not reach are closed as skipped rows are.
    EXPECT_EQ(scan.outputStreamBytes, 3 * 4 + 2 + 2 * (std::uint64_t{kMostRows} - 3 * 255) + 2);
    std::fclose(input);
}

TEST(RleMirrorLimits, BrokenOffStreamIsWrittenWithItsMissingRowsSkipped) {
    Bytes stream = SkippingStream(3);
    stream.resize(stream.size() - 2);  // no end of bitmap
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), 9, 3 * 255 + 3, 4}, FlipDirection::LeftToRight, plan);
    ASSERT_EQ(scan.status, RleScan::Status::BrokenOff);
    EXPECT_EQ(scan.missingRows, 2u);
    std::FILE* output = std::tmpfile();
    ASSERT_TRUE(WriteMirroredRleStream(input, plan, output));
    std::rewind(output);
    Bytes written(static_cast<std::size_t>(scan.outputStreamBytes));
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), output), written.size());
    // Up 765 rows and right 7 pixels in three deltas, the two pixels, an end of line for their row
    // and each of the two above, the end of bitmap.
    EXPECT_EQ(written, (Bytes{0, 2, 7, 255, 0, 2, 0, 255, 0, 2, 0, 255, 2, 0x33, 0, 0, 0, 0, 0, 0, 0, 1}));
    std::fclose(output);
    std::fclose(input);
}

// Rows of 65535 pixels, more of them than one group holds: each row one value, a run of 255
// equal pixels and one of 0.
Bytes WideStream(std::uint32_t rows) {
    Bytes stream;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (int run = 0; run < 257; ++run) stream.insert(stream.end(), {255, static_cast<std::uint8_t>(row)});
        stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

TEST(RleMirrorLimits, WideRowsMirrorTopToBottomThroughSeveralGroups) {
    constexpr std::uint32_t kRows = 150;  // 9.8 million pixels: three groups
    const Bytes stream = WideStream(kRows);
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), 65535, kRows, 8}, FlipDirection::TopToBottom, plan);
    ASSERT_EQ(scan.status, RleScan::Status::Whole);
    EXPECT_EQ(scan.outputStreamBytes, stream.size() - 2);  // no end of line after the last row
    std::FILE* output = std::tmpfile();
    ASSERT_TRUE(WriteMirroredRleStream(input, plan, output));
    std::rewind(output);
    Bytes written(stream.size() - 2);
    ASSERT_EQ(std::fread(written.data(), 1, written.size(), output), written.size());
    Bytes expected = WideStream(kRows);
    expected.erase(expected.end() - 4, expected.end() - 2);
    for (std::size_t at = 0; at + 2 < expected.size(); at += 2) {
        if (expected[at] == 255) expected[at + 1] = static_cast<std::uint8_t>(kRows - 1 - expected[at + 1]);
    }
    EXPECT_EQ(written, expected);
    std::fclose(output);
    std::fclose(input);
}

TEST(RleMirrorLimits, RowSpanningMorePixelsThanAGroupIsRefused) {
    Bytes stream;
    for (int run = 0; run < 16449; ++run) stream.insert(stream.end(), {255, 1});  // 4194495 pixels
    stream.insert(stream.end(), {0, 1});
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), kMostRows, 1, 8}, FlipDirection::LeftToRight, plan);
    EXPECT_EQ(scan.status, RleScan::Status::Refused);
    EXPECT_EQ(scan.refusal, "a run-length row of more than 4194304 pixels from its first to its last");
    std::fclose(input);
}

TEST(RleMirrorLimits, FailedReadIsReported) {
    const Bytes stream = {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1};
    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        std::FILE* input = testing_support::OpenFailingStream(stream, {6, EIO, false, true});
        ASSERT_NE(input, nullptr);
        RleMirrorPlan plan;
        const RleScan scan = ScanRleStream(input, RleStreamShape{0, stream.size(), 2, 3, 8}, direction, plan);
        EXPECT_EQ(scan.status, RleScan::Status::ReadFailed);
        EXPECT_EQ(errno, EIO);
        std::fclose(input);
    }
}

TEST(RleMirrorLimits, InputCutShortBetweenThePassesFailsTheWrite) {
    const Bytes stream = {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1};
    for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::LeftToRight}) {
        std::FILE* input = FileOfBytes(stream);
        std::setvbuf(input, nullptr, _IONBF, 0);  // the second pass reads the file, not what stdio kept
        RleMirrorPlan plan;
        const RleScan scan = ScanRleStream(input, RleStreamShape{0, stream.size(), 2, 3, 8}, direction, plan);
        ASSERT_EQ(scan.status, RleScan::Status::Whole);
        ASSERT_EQ(ftruncate(fileno(input), 6), 0);
        std::FILE* output = std::tmpfile();
        errno = 0;
        EXPECT_FALSE(WriteMirroredRleStream(input, plan, output));
        EXPECT_EQ(errno, EIO);
        std::fclose(output);
        std::fclose(input);
    }
}

TEST(RleMirrorLimits, FailedWriteIsReportedWithItsError) {
    const Bytes stream = WideStream(3);
    std::FILE* input = FileOfBytes(stream);
    RleMirrorPlan plan;
    const RleScan scan =
        ScanRleStream(input, RleStreamShape{0, stream.size(), 65535, 3, 8}, FlipDirection::TopToBottom, plan);
    ASSERT_EQ(scan.status, RleScan::Status::Whole);
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    errno = 0;
    EXPECT_FALSE(WriteMirroredRleStream(input, plan, full));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(std::ferror(input));
    std::fclose(full);
    std::fclose(input);
}

}  // namespace CORVANE_TEST_FILE
