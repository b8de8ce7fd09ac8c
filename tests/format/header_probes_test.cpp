/*
 * Checks that ReadFileHeader, ReadInfoHeader and ReadBitDepth split a file's leading bytes into
 * the BMP header fields and fall back to defaults where the bytes run out. kHeaderFields maps each
 * field to its offset, its width and a function that reads the field from the two probe results.
 * StoredValue decodes those bytes on its own, and ExpectProbesAnswer compares every field in one
 * pass. The cases cover full headers, files cut at many lengths, empty files, text files, paths
 * that cannot be read, files the library saved, bit depths with the top bit set, and descriptors
 * left open.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <corvane/bmp_image.h>
#include <corvane/header_probes.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpFileHeader;
using corvane::BmpImage;
using corvane::BmpInfoHeader;
using corvane::ReadBitDepth;
using corvane::ReadFileHeader;
using corvane::ReadInfoHeader;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// One header field: where the file keeps it, how wide it is, and where the probes answer it.
struct HeaderField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    // Reads this field from whichever of the two records holds it, widened to int64 so signed and
    // unsigned fields compare alike.
    std::int64_t (*answered)(const BmpFileHeader&, const BmpInfoHeader&);
};

// The stringized member name becomes the field name, and the lambda ignores the info header;
// INFO_FIELD below is the same with the roles swapped.
#define FILE_FIELD(field, offset, size)                                                                            \
    HeaderField {                                                                                                  \
#field, offset, size, [](const BmpFileHeader& f, const BmpInfoHeader&) -> std::int64_t { return f.field; } \
    }
#define INFO_FIELD(field, offset, size)                                                                            \
    HeaderField {                                                                                                  \
#field, offset, size, [](const BmpFileHeader&, const BmpInfoHeader& i) -> std::int64_t { return i.field; } \
    }

// The fields lie end to end in file order: the file header fills bytes 0 to 13 and the info header
// bytes 14 to 53, so 54 bytes hold every field.
const std::vector<HeaderField> kHeaderFields = {
    FILE_FIELD(bfType, 0, 2),           FILE_FIELD(bfSize, 2, 4),           FILE_FIELD(bfReserved1, 6, 2),
    FILE_FIELD(bfReserved2, 8, 2),      FILE_FIELD(bfOffBits, 10, 4),       INFO_FIELD(biSize, 14, 4),
    INFO_FIELD(biWidth, 18, 4),         INFO_FIELD(biHeight, 22, 4),        INFO_FIELD(biPlanes, 26, 2),
    INFO_FIELD(biBitCount, 28, 2),      INFO_FIELD(biCompression, 30, 4),   INFO_FIELD(biSizeImage, 34, 4),
    INFO_FIELD(biXPelsPerMeter, 38, 4), INFO_FIELD(biYPelsPerMeter, 42, 4), INFO_FIELD(biClrUsed, 46, 4),
    INFO_FIELD(biClrImportant, 50, 4),
};

// The value of a field as the file's bytes hold it, decoded independently of the library.
std::int64_t StoredValue(const Bytes& bytes, const HeaderField& field) {
    // Only the 2 and 4 byte widths occur in the table, so any size but 2 takes the 32-bit read.
    const std::uint32_t raw =
        field.size == 2 ? LittleEndian16At(bytes, field.offset) : LittleEndian32At(bytes, field.offset);
    // These four fields are signed, so width -2 stored as 0xFFFFFFFE must compare as -2, not
    // 4294967294.
    const bool isSigned = std::string(field.name) == "biWidth" || std::string(field.name) == "biHeight" ||
                          std::string(field.name).find("PelsPerMeter") != std::string::npos;
    // Unsigned fields widen without sign, so 0xFFFFFFFF stays 4294967295.
    return isSigned ? static_cast<std::int32_t>(raw) : static_cast<std::int64_t>(raw);
}

// Default-constructed records hold the values a probe is expected to answer for a field the file
// does not reach.
std::int64_t DefaultValue(const HeaderField& field) { return field.answered(BmpFileHeader{}, BmpInfoHeader{}); }

// Probes `path` and checks every field against `bytes`: a field wholly inside them answers its
// stored value, any other field (cut by the end or beyond it) its default.
void ExpectProbesAnswer(const std::string& path, const Bytes& bytes) {
    const BmpFileHeader fileHeader = ReadFileHeader(path.c_str());
    const BmpInfoHeader infoHeader = ReadInfoHeader(path.c_str());
    for (const HeaderField& field : kHeaderFields) {
        // A field counts only if every one of its bytes is present: with 29 bytes biPlanes (26 to
        // 27) is stored, but biBitCount (28 to 29) answers its default.
        const bool present = field.offset + field.size <= bytes.size();
        const std::int64_t expected = present ? StoredValue(bytes, field) : DefaultValue(field);
        EXPECT_EQ(field.answered(fileHeader, infoHeader), expected) << field.name << " of " << bytes.size() << " bytes";
    }
    // The bit-depth probe must agree with the info header's biBitCount, whether that came from the
    // file or from the default.
    EXPECT_EQ(ReadBitDepth(path.c_str()), infoHeader.biBitCount);
}

// Headers whose every field differs from its default and whose bytes differ within each field.
Bytes DistinctHeaderBytes() {
    // Distinct bytes inside each field mean that a field cut in two cannot match its default or
    // its stored value by accident.
    BmpFields fields;
    fields.type = 0x1234;
    fields.fileSize = 0x05060708;
    fields.offBits = 0x0A0B0C0D;
    fields.infoSize = 0x11121314;
    fields.width = -2;
    fields.height = 0x21222324;
    fields.planes = 0x2526;
    fields.bitCount = 0x2728;
    fields.compression = 0x292A2B2C;
    fields.sizeImage = 0x31323334;
    fields.xPelsPerMeter = -3779;
    fields.yPelsPerMeter = 0x41424344;
    fields.clrUsed = 0x45464748;
    fields.clrImportant = 0x51525354;
    Bytes bytes = HeaderBytes(fields);
    bytes[6] = 0x61;  // the builder always writes zero reserved fields
    // Only one byte of each reserved field is set, and that is enough to make both differ from
    // zero.
    bytes[9] = 0x62;
    return bytes;
}

TEST(HeaderProbes, FileOfFullHeadersAnswersEveryStoredField) {
    TempDir folder;
    Bytes bytes = DistinctHeaderBytes();
    bytes.resize(bytes.size() + 7, 0xEE);  // bytes after the headers are not read
    WriteFileBytes(folder.File("h.bmp"), bytes);
    ExpectProbesAnswer(folder.File("h.bmp"), bytes);
}

class ShortFile : public testing::TestWithParam<std::size_t> {};

TEST_P(ShortFile, FieldsBeyondTheEndKeepTheirDefaults) {
    TempDir folder;
    Bytes bytes = DistinctHeaderBytes();
    // Keeps only the first GetParam() bytes, so every field reaching past that length must answer
    // its default.
    bytes.resize(GetParam());
    WriteFileBytes(folder.File("short.bmp"), bytes);
    ExpectProbesAnswer(folder.File("short.bmp"), bytes);
}

// Empty, inside bfType, ends of fields, fields cut in two, the file header alone, one byte short.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortFile, testing::Values(0, 1, 2, 5, 6, 12, 14, 15, 28, 29, 30, 36, 50, 53));

TEST(HeaderProbes, EmptyFileAnswersTheDefaultRecords) {
    TempDir folder;
    WriteFileBytes(folder.File("empty.bmp"), {});
    const BmpFileHeader fileHeader = ReadFileHeader(folder.File("empty.bmp").c_str());
    // An empty file opens but holds nothing, so bfType keeps its default here, whereas a path that
    // cannot be opened answers 0.
    EXPECT_EQ(fileHeader.bfType, 19778);
    EXPECT_EQ(fileHeader.bfReserved1, 0);
    EXPECT_EQ(fileHeader.bfReserved2, 0);
}

// The probes do not check the signature, so any file of 54 or more bytes is read as headers.
TEST(HeaderProbes, TextFileIsSplitIntoFieldsWithoutComplaint) {
    TempDir folder;
    const std::string text = "Not a picture at all, just a line of text that runs past fifty-four bytes.\n";
    const Bytes bytes(text.begin(), text.end());
    WriteFileBytes(folder.File("notes.txt"), bytes);
    ExpectProbesAnswer(folder.File("notes.txt"), bytes);
    // Little-endian: the first byte is the low one, so "No" becomes 'N' plus 'o' shifted by eight.
    EXPECT_EQ(ReadFileHeader(folder.File("notes.txt").c_str()).bfType, 'N' | ('o' << 8));
    // biWidth is bytes 18 to 21: "ll, "
    EXPECT_EQ(ReadInfoHeader(folder.File("notes.txt").c_str()).biWidth, 'l' | ('l' << 8) | (',' << 16) | (' ' << 24));
}

// A directory opens for reading on POSIX systems, but reading it fails: it counts as a file that
// cannot be opened, as it does where opening it fails.
TEST(HeaderProbes, FileThatCannotBeOpenedAnswersDefaultsWithTypeZero) {
    TempDir folder;
    const std::string missing = folder.File("missing.bmp");
    // The cases are a missing file, a directory, an empty path and a null pointer, and each must
    // give the same answers.
    for (const char* path : {missing.c_str(), folder.Path().c_str(), "", static_cast<const char*>(nullptr)}) {
        // Builds the label without ever passing the null pointer into a std::string.
        const std::string label = path == nullptr ? std::string("null path") : std::string("path ") + path;
        const BmpFileHeader fileHeader = ReadFileHeader(path);
        // bfType is 0 here rather than its default, which the empty-file case shows is nonzero.
        EXPECT_EQ(fileHeader.bfType, 0) << label;
        EXPECT_EQ(fileHeader.bfSize, 0u) << label;
        EXPECT_EQ(fileHeader.bfReserved1, 0) << label;
        EXPECT_EQ(fileHeader.bfReserved2, 0) << label;
        EXPECT_EQ(fileHeader.bfOffBits, 0u) << label;
        const BmpInfoHeader infoHeader = ReadInfoHeader(path);
        EXPECT_EQ(infoHeader.biPlanes, 1) << label;
        EXPECT_EQ(infoHeader.biCompression, corvane::kCompressionRgb) << label;
        EXPECT_EQ(infoHeader.biXPelsPerMeter, 3780) << label;
        EXPECT_EQ(infoHeader.biYPelsPerMeter, 3780) << label;
        EXPECT_EQ(infoHeader.biClrUsed, 0u) << label;
        EXPECT_EQ(infoHeader.biClrImportant, 0u) << label;
        EXPECT_EQ(infoHeader.biSize, 0u) << label;
        EXPECT_EQ(infoHeader.biWidth, 0) << label;
        EXPECT_EQ(infoHeader.biHeight, 0) << label;
        EXPECT_EQ(infoHeader.biSizeImage, 0u) << label;
        EXPECT_EQ(ReadBitDepth(path), 0) << label;
    }
}

TEST(HeaderProbes, SavedFilesAnswerWhatTheWriterStored) {
    TempDir folder;
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        BmpImage image;
        ASSERT_TRUE(image.SetBitDepth(depth));
        ASSERT_TRUE(image.SetSize(5, 3));
        const Bytes bytes = SaveToBytes(image, folder);
        // Relies on SaveToBytes having written saved.bmp in the folder, since the probes read that
        // file.
        const std::string path = folder.File("saved.bmp");
        EXPECT_EQ(ReadBitDepth(path.c_str()), depth);
        const BmpFileHeader fileHeader = ReadFileHeader(path.c_str());
        EXPECT_EQ(fileHeader.bfType, 19778) << depth;
        // bfSize must equal the whole length of the file that was written.
        EXPECT_EQ(fileHeader.bfSize, bytes.size()) << depth;
        if (depth == 24) {
            // At 24 bits the pixel data begins right after the 54 header bytes.
            EXPECT_EQ(fileHeader.bfOffBits, 54u);
        }
        ExpectProbesAnswer(path, bytes);
    }
}

TEST(HeaderProbes, BitDepthIsAnyStoredValueWidenedWithoutSign) {
    TempDir folder;
    // 0x8000 and 0xFFFF would come back as -32768 and -1 if the 16-bit field were sign-extended;
    // the expected values are 32768 and 65535.
    for (std::uint16_t stored : {std::uint16_t{2}, std::uint16_t{0}, std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
        BmpFields fields;
        fields.bitCount = stored;
        WriteFileBytes(folder.File("odd.bmp"), HeaderBytes(fields));
        EXPECT_EQ(ReadBitDepth(folder.File("odd.bmp").c_str()), static_cast<int>(stored));
    }
}

// Counts this process's open descriptors. The iterator's own descriptor to the directory is
// included in every count, so it cancels when two counts are compared.
std::size_t OpenFileCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(HeaderProbes, LeaveNoFileOpen) {
    // Without procfs the descriptors cannot be counted, so the test is skipped rather than failed.
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count open files";
    TempDir folder;
    WriteFileBytes(folder.File("whole.bmp"), DistinctHeaderBytes());
    WriteFileBytes(folder.File("short.bmp"), Bytes{0x42, 0x4D, 0x01});
    const std::size_t before = OpenFileCount();
    // Creating the directory opens no descriptor that stays open, so the baseline taken just
    // before still holds.
    std::filesystem::create_directory(folder.File("folder"));
    // The missing path and the directory exercise the failure paths, which must close what they
    // opened just as the successful reads do.
    for (const std::string name : {"whole.bmp", "short.bmp", "missing.bmp", "folder"}) {
        const std::string path = folder.File(name);
        // Each call is repeated three times so that a leak adds up to several descriptors instead
        // of one.
        for (int repeat = 0; repeat < 3; ++repeat) {
            ReadFileHeader(path.c_str());
            ReadInfoHeader(path.c_str());
            ReadBitDepth(path.c_str());
        }
    }
    EXPECT_EQ(OpenFileCount(), before);
}

}  // namespace CORVANE_TEST_FILE
