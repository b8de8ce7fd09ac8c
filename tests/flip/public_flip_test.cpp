// The flip and the file check as a user of the installed library calls them: public headers only.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include <corvane/image_library.h>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using testing_support::BmpFields;
using testing_support::BuildBmp;
using testing_support::Bytes;
using testing_support::CutShort;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace CORVANE_TEST_FILE {

// 3 by 2 pixels at 24 bits: rows of 9 bytes and 3 of padding.
Bytes Picture(std::int32_t bitCount = 24, std::uint32_t compression = 0) {
    // The same 24 row bytes are kept whatever depth or compression is asked for. Cases that change
    // them expect the header alone to decide the answer.
    BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitCount = static_cast<std::uint16_t>(bitCount);
    fields.compression = compression;
    Bytes rows(24);
    // The row bytes run 0, 7, 14 … 161, all distinct and below 256, so any mirror changes the
    // file's bytes.
    for (std::size_t index = 0; index < rows.size(); ++index) rows[index] = static_cast<std::uint8_t>(index * 7);
    return BuildBmp(fields, rows);
}

// Read as the 40-byte layout, a 16-byte header's colour table would start 6 entries late.
const std::string kShortHeaderReason = "info header of 16 bytes (headers of 40 bytes or more are read)";

// `missingRows` and `writtenBytes` describe an accepted file. Refused ones expect 0 and no written
// size.
struct CheckCase {
    const char* name;
    std::optional<Bytes> file;  // none: no such file
    bool accepted;
    std::string reason;
    std::uint64_t missingRows;
    std::optional<std::uint64_t> writtenBytes;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class PublicCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(PublicCheck, SaysWhatTheFileIsOrWhyItIsRefused) {
    const TempDir folder;
    const std::string path = folder.File("input.bmp");
    // Without a file, `path` names nothing in a fresh folder, so the check meets the system's "no
    // such file".
    if (GetParam().file) WriteFileBytes(path, *GetParam().file);
    const corvane::FileCheck check = corvane::CheckFile(path.c_str());
    EXPECT_EQ(check.Accepted(), GetParam().accepted);
    EXPECT_EQ(check.reason, GetParam().reason);
    EXPECT_EQ(check.missingRows, GetParam().missingRows);
    EXPECT_EQ(check.WrittenFileBytes(), GetParam().writtenBytes);
    // Only the missing file carries a system error. Refusals for content leave it 0.
    EXPECT_EQ(check.systemError, GetParam().file ? 0 : ENOENT);
}

// The complete file is 54 header bytes plus 2 rows of 12, 78 in all. Cutting it to 74 leaves the
// first stored row whole and the second with 8 of its 12 bytes, so one row is missing, yet the
// written size is still the full 78.
INSTANTIATE_TEST_SUITE_P(
    Files, PublicCheck,
    testing::Values(CheckCase{"complete", Picture(), true, "", 0, 54 + 24},
                    CheckCase{"topRowCutShort", CutShort(Picture(), 54 + 20), true, "", 1, 54 + 24},
                    CheckCase{"runLength", Picture(8, 1), false, "run-length compression (RLE8)", 0, std::nullopt},
                    CheckCase{"depthOf2", Picture(2), false,
                              "depth of 2 bits per pixel (1, 4, 8, 16, 24 and 32 are read)", 0, std::nullopt},
                    CheckCase{"missing", std::nullopt, false, "No such file or directory", 0, std::nullopt},
                    CheckCase{"shortInfoHeader", testing_support::ShortInfoHeaderFile(), false, kShortHeaderReason, 0,
                              std::nullopt}),
    [](const testing::TestParamInfo<CheckCase>& testParam) { return std::string(testParam.param.name); });

// The 3 bytes before the picture are skipped by seeking, and the file holds only the headers and
// one whole row (66 bytes). The check measures the length from the stream's position and leaves
// the stream just past the headers.
TEST(PublicCheck, ReadsAStreamFromWhereItStands) {
    const TempDir folder;
    const std::string path = folder.File("prefixed.bmp");
    Bytes file{'x', 'y', 'z'};
    const Bytes picture = CutShort(Picture(), 54 + 12);
    file.insert(file.end(), picture.begin(), picture.end());
    WriteFileBytes(path, file);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 3, SEEK_SET), 0);
    const corvane::FileCheck check = corvane::CheckStream(stream);
    EXPECT_TRUE(check.Accepted()) << check.reason;
    EXPECT_EQ(check.fileLength, picture.size());
    EXPECT_EQ(check.missingRows, 1u);
    EXPECT_EQ(std::ftell(stream), 3 + 54);  // the headers and nothing more
    // The buffer is compared with the first 54 picture bytes, so the test needs `kHeadersBytes` to
    // be 54.
    std::uint8_t headers[corvane::kHeadersBytes];
    check.StoreHeaderBytes(headers);
    EXPECT_EQ(Bytes(headers, headers + sizeof headers), Bytes(picture.begin(), picture.begin() + 54));
    std::fclose(stream);
}

struct FlipCase {
    const char* name;
    std::optional<Bytes> file;  // none: the input is a folder
    const char* output;         // in the test's folder
    corvane::FlipOutcome outcome;
    std::string reason;
};

void PrintTo(const FlipCase& c, std::ostream* out) { *out << c.name; }

class PublicFlip : public testing::TestWithParam<FlipCase> {};

// Without a file, the test's folder itself is handed over as the input.
TEST_P(PublicFlip, AnswersWithTheReason) {
    const TempDir folder;
    std::string input = folder.Path();
    if (GetParam().file) {
        input = folder.File("input.bmp");
        WriteFileBytes(input, *GetParam().file);
    }
    const std::string output = folder.File(GetParam().output);
    const corvane::FlipResult result =
        corvane::FlipFile(input.c_str(), output.c_str(), corvane::FlipDirection::TopToBottom);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    EXPECT_EQ(result.reason, GetParam().reason);
    // The result converts to true for `Flipped` and to false for every other outcome.
    EXPECT_EQ(static_cast<bool>(result), GetParam().outcome == corvane::FlipOutcome::Flipped);
    if (!result) {
        // The folder must hold only what the test put there. A failed flip leaves no output or
        // temporary file, and the missing output folder is not created.
        EXPECT_EQ(folder.ListEntries(), GetParam().file ? "input.bmp" : "") << "nothing is written";
    }
}

// The system's own words for opening a folder as a file: Windows refuses it outright.
#if defined(_WIN32)
constexpr const char* kFolderOpenReason = "Permission denied";
#else
constexpr const char* kFolderOpenReason = "Is a directory";
#endif

INSTANTIATE_TEST_SUITE_P(Files, PublicFlip,
                         testing::Values(FlipCase{"complete", Picture(), "out.bmp", corvane::FlipOutcome::Flipped, ""},
                                         FlipCase{"runLength", Picture(8, 1), "out.bmp",
                                                  corvane::FlipOutcome::InputRefused, "run-length compression (RLE8)"},
                                         FlipCase{"shortInfoHeader", testing_support::ShortInfoHeaderFile(), "out.bmp",
                                                  corvane::FlipOutcome::InputRefused, kShortHeaderReason},
                                         FlipCase{"folderAsInput", std::nullopt, "out.bmp",
                                                  corvane::FlipOutcome::InputRefused, kFolderOpenReason},
                                         FlipCase{"outputFolderMissing", Picture(), "no/such/out.bmp",
                                                  corvane::FlipOutcome::OutputFailed, "No such file or directory"}),
                         [](const testing::TestParamInfo<FlipCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// Flipped twice the picture comes back as the library writes it unmirrored, in either direction.
TEST(PublicFlip, TwiceGivesThePictureBack) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    WriteFileBytes(input, CutShort(Picture(), 54 + 16));
    const std::string plain = folder.File("plain.bmp");
    ASSERT_TRUE(corvane::FlipFile(input.c_str(), plain.c_str(), corvane::FlipDirection::Unmirrored));
    for (const auto direction : {corvane::FlipDirection::TopToBottom, corvane::FlipDirection::LeftToRight}) {
        // The same two names are reused for each direction, so the second direction overwrites the
        // first one's files.
        const std::string once = folder.File("once.bmp");
        const std::string twice = folder.File("twice.bmp");
        ASSERT_TRUE(corvane::FlipFile(input.c_str(), once.c_str(), direction));
        // A flip that changed nothing would pass the round-trip check, so a single flip must
        // differ from the plain copy.
        EXPECT_NE(ReadFileBytes(once), ReadFileBytes(plain));
        ASSERT_TRUE(corvane::FlipFile(once.c_str(), twice.c_str(), direction));
        EXPECT_EQ(ReadFileBytes(twice), ReadFileBytes(plain));
    }
}

}  // namespace CORVANE_TEST_FILE
