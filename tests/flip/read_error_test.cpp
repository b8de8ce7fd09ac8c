// A read that fails is not the end of the file: loading and the flip through the pixel grid refuse
// a file whose read fails in its headers, colour table, masks or rows, take a read interrupted by a
// signal as if nothing happened, and still load a file that really ends early.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "failing_stream.h"
#include "file_handle.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "way_runner.h"

using corvane::BmpImage;
using corvane::FileHandle;
using corvane::WayOutcome;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr corvane::FlipDirection kTopToBottom = corvane::FlipDirection::TopToBottom;
constexpr int kWidth = 4;
constexpr int kHeight = 3;

// Rows of `rowBytes` bytes whose values all differ, so that a row lost or shifted shows.
Bytes DistinctRows(int rowBytes) {
    Bytes rows;
    for (int index = 0; index < rowBytes * kHeight; ++index) rows.push_back(static_cast<std::uint8_t>(7 + 13 * index));
    return rows;
}

// 8 bits: a colour table of 256 distinct entries, then the rows.
Bytes IndexedFile() {
    BmpFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    fields.bitCount = 8;
    fields.offBits = 54 + 1024;
    Bytes body;
    for (int index = 0; index < 256; ++index) {
        const auto value = static_cast<std::uint8_t>(index);
        body.insert(body.end(),
                    {value, static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(value / 2), 0});
    }
    const Bytes rows = DistinctRows(4);
    body.insert(body.end(), rows.begin(), rows.end());
    return BuildBmp(fields, body);
}

// 16 bits with 5-5-5 masks, which differ from the defaults, then the rows.
Bytes MaskedFile() {
    BmpFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.offBits = 66;
    Bytes body;
    for (const std::uint32_t mask : {0x7C00u, 0x03E0u, 0x001Fu}) AppendLittleEndian32(body, mask);
    const Bytes rows = DistinctRows(8);
    body.insert(body.end(), rows.begin(), rows.end());
    return BuildBmp(fields, body);
}

Bytes TrueColorFile() {
    BmpFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    return BuildBmp(fields, DistinctRows(12));
}

// 24 bits with 16 bytes between the headers and the rows, which loading reads past.
Bytes GappedFile() {
    BmpFields fields;
    fields.width = kWidth;
    fields.height = kHeight;
    fields.offBits = 54 + 16;
    Bytes body(16, 0xEE);
    const Bytes rows = DistinctRows(12);
    body.insert(body.end(), rows.begin(), rows.end());
    return BuildBmp(fields, body);
}

FileHandle Stream(const Bytes& bytes, const ReadFault& fault = {}) {
    return FileHandle(OpenFailingStream(bytes, fault));
}

bool SamePictures(BmpImage& left, BmpImage& right) {
    if (left.Width() != right.Width() || left.Height() != right.Height() || left.BitDepth() != right.BitDepth())
        return false;
    for (int column = 0; column < left.Width(); ++column) {
        for (int row = 0; row < left.Height(); ++row) {
            if (!(left.GetPixel(column, row) == right.GetPixel(column, row))) return false;
        }
    }
    return true;
}

struct ReadErrorCase {
    const char* name;
    Bytes (*file)();
    std::size_t offset;  // where the read fails, from the file's start
    int error;
    bool once;
    bool loads;  // true: the same picture as without the fault
};

void PrintTo(const ReadErrorCase& c, std::ostream* out) { *out << c.name; }

class ReadError : public testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadError, RefusesAFailedReadAndTakesAnInterruptedOneAsNothing) {
    const ReadErrorCase& c = GetParam();
    const Bytes bytes = c.file();
    ASSERT_LT(c.offset, bytes.size());
    BmpImage faultFree;
    FileHandle clean = Stream(bytes);
    ASSERT_TRUE(clean && faultFree.LoadFromStream(clean.get()));

    BmpImage loaded;
    FileHandle faulty = Stream(bytes, ReadFault{c.offset, c.error, c.once});
    ASSERT_TRUE(faulty);
    EXPECT_EQ(loaded.LoadFromStream(faulty.get()), c.loads);
    if (c.loads) {
        EXPECT_TRUE(SamePictures(loaded, faultFree));
    }
}

TEST_P(ReadError, TheFlipThroughTheGridWritesNothingForAFailedRead) {
    const ReadErrorCase& c = GetParam();
    const Bytes bytes = c.file();
    TempDir folder;
    const std::string reference = folder.File("reference.bmp");
    FileHandle clean = Stream(bytes);
    ASSERT_EQ(FlipStreamByGrid(clean, reference, kTopToBottom), WayOutcome::Flipped);

    const std::string output = folder.File("output.bmp");
    FileHandle faulty = Stream(bytes, ReadFault{c.offset, c.error, c.once});
    EXPECT_EQ(FlipStreamByGrid(faulty, output, kTopToBottom), c.loads ? WayOutcome::Flipped : WayOutcome::InputRefused);
    if (c.loads) {
        EXPECT_EQ(ReadFileBytes(output), ReadFileBytes(reference));
    } else {
        EXPECT_EQ(folder.ListEntries(), "reference.bmp");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadError,
    testing::Values(ReadErrorCase{"ioErrorInFileHeader", TrueColorFile, 6, EIO, false, false},
                    ReadErrorCase{"ioErrorInInfoHeader", IndexedFile, 30, EIO, false, false},
                    ReadErrorCase{"ioErrorInColorTable", IndexedFile, 54 + 500, EIO, false, false},
                    ReadErrorCase{"ioErrorOnceInColorTable", IndexedFile, 54 + 500, EIO, true, false},
                    ReadErrorCase{"ioErrorInMasks", MaskedFile, 58, EIO, false, false},
                    ReadErrorCase{"ioErrorOnceInGapBeforeRows", GappedFile, 54 + 8, EIO, true, false},
                    ReadErrorCase{"ioErrorInFirstRow", TrueColorFile, 54, EIO, false, false},
                    ReadErrorCase{"ioErrorInLastRow", TrueColorFile, 54 + 30, EIO, false, false},
                    ReadErrorCase{"ioErrorInSixteenBitRow", MaskedFile, 66 + 12, EIO, false, false},
                    ReadErrorCase{"wouldBlockInRows", IndexedFile, 1078 + 5, EAGAIN, false, false},
                    ReadErrorCase{"interruptedInHeaders", TrueColorFile, 17, EINTR, true, true},
                    ReadErrorCase{"interruptedInColorTable", IndexedFile, 54 + 500, EINTR, true, true},
                    ReadErrorCase{"interruptedInMasks", MaskedFile, 58, EINTR, true, true},
                    ReadErrorCase{"interruptedInGapBeforeRows", GappedFile, 54 + 8, EINTR, true, true},
                    ReadErrorCase{"interruptedInRows", TrueColorFile, 54 + 30, EINTR, true, true}),
    [](const testing::TestParamInfo<ReadErrorCase>& testParam) { return std::string(testParam.param.name); });

// The end of the file is not a failure: the rows it does not hold are white (the top rows, as rows
// are stored bottom-up), and the flip still writes its picture.
TEST(ReadErrorNotAtEnd, AFileThatReallyEndsEarlyStillLoadsWithWhiteRows) {
    Bytes bytes = TrueColorFile();
    BmpImage complete;
    FileHandle clean = Stream(bytes);
    ASSERT_TRUE(complete.LoadFromStream(clean.get()));
    bytes.resize(bytes.size() - 3);  // the top row loses its last pixel

    BmpImage cut;
    FileHandle shortStream = Stream(bytes);
    ASSERT_TRUE(cut.LoadFromStream(shortStream.get()));
    for (int column = 0; column < kWidth; ++column) {
        EXPECT_EQ(cut.GetPixel(column, 0), corvane::kWhite) << column;
        for (int row = 1; row < kHeight; ++row) EXPECT_EQ(cut.GetPixel(column, row), complete.GetPixel(column, row));
    }
    TempDir folder;
    const std::string output = folder.File("output.bmp");
    FileHandle again = Stream(bytes);
    EXPECT_EQ(FlipStreamByGrid(again, output, kTopToBottom), WayOutcome::Flipped);
}

}  // namespace CORVANE_TEST_FILE
