// The C entry to the flips, corvane_flip_file: its outcomes, reasons and error numbers, the bytes of
// each flip, and the caller's reason buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>
#include <corvane/flip_c.h>

#include "bmp_builder.h"
#include "reason_buffer.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "utf8_path.h"

#if defined(_WIN32)
#include <windows.h>
#endif

using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace CORVANE_TEST_FILE {

// Paths into the good folder of the BMP Suite copy under the test data directory. rgb24.bmp serves
// as a plain file, and pal8rle.bmp as a run-length one that the resaving flip refuses and the
// exact flip accepts.
const std::string kGood = std::string(CORVANE_TEST_DATA_DIR) + "/bmpsuite/good/";
const std::string kRgb24 = kGood + "rgb24.bmp";
const std::string kRle8 = kGood + "pal8rle.bmp";

// The platform's own message text for ENOENT, so reasons for a missing file are compared with
// whatever wording the C library gives rather than with a fixed string.
std::string NoSuchFile() { return std::generic_category().message(ENOENT); }

// One call of corvane_flip_file and everything it should answer: the outcome, the text left in the
// reason buffer, and the value stored through the system-error pointer.
struct OutcomeCase {
    const char* name;
    std::string input;   // "" for a null path
    const char* output;  // in a fresh folder; "" for a null path
    // Passed through unchanged as the exact argument. The cases use the named constants and also
    // 7, which the expected outcome shows is taken as the exact flip.
    int exact;
    corvane_flip_outcome outcome;
    std::string reason;
    // 0 when no system call failed; otherwise the errno value behind the refusal, such as ENOENT.
    int systemError;
};

// Lets gtest print a case by its name instead of as a byte dump of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class CFlipOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(CFlipOutcome, AnswersWithTheReasonAndTheSystemError) {
    const OutcomeCase& c = GetParam();
    const TempDir folder;
    // folder.File builds the path inside the fresh folder, so "missing/out.bmp" points into a
    // subfolder that does not exist.
    const std::string output = folder.File(c.output);
    char reason[256];
    // Filled with 'x' so that a call leaving the buffer untouched cannot match the expected text:
    // even a successful flip must write an empty, terminated reason.
    std::memset(reason, 'x', sizeof reason);
    // -1 is no value the entry is expected to store, so a call that never writes through the
    // pointer fails the check.
    int systemError = -1;
    // An empty input string becomes a null input pointer, and an empty output name becomes a null
    // output pointer, so the null cases go through the same call.
    const corvane_flip_outcome outcome =
        corvane_flip_file(c.input.empty() ? nullptr : c.input.c_str(), *c.output == '\0' ? nullptr : output.c_str(),
                          CORVANE_TOP_TO_BOTTOM, c.exact, reason, sizeof reason, &systemError);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(systemError, c.systemError);
    // A refused or failed flip must leave no output in the folder it was given, not even a partly
    // written file.
    if (outcome != CORVANE_FLIPPED) {
        EXPECT_EQ(folder.ListEntries(), "");
    }
}

// The lambda turns each case's name field into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CFlipOutcome,
    testing::Values(OutcomeCase{"flipped_exactly", kRgb24, "out.bmp", CORVANE_EXACT, CORVANE_FLIPPED, "", 0},
                    OutcomeCase{"flipped_by_resaving", kRgb24, "out.bmp", CORVANE_RESAVE, CORVANE_FLIPPED, "", 0},
                    OutcomeCase{"missing_input", kGood + "no-such-file.bmp", "out.bmp", CORVANE_EXACT,
                                CORVANE_INPUT_REFUSED, NoSuchFile(), ENOENT},
                    OutcomeCase{"null_input", "", "out.bmp", CORVANE_EXACT, CORVANE_INPUT_REFUSED, NoSuchFile(),
                                ENOENT},
                    OutcomeCase{"run_length_file_refused_by_resaving", kRle8, "out.bmp", CORVANE_RESAVE,
                                CORVANE_INPUT_REFUSED, "run-length compression (RLE8)", 0},
                    OutcomeCase{"run_length_file_flipped_exactly", kRle8, "out.bmp", 7, CORVANE_FLIPPED, "", 0},
                    OutcomeCase{"output_in_a_missing_folder", kRgb24, "missing/out.bmp", CORVANE_EXACT,
                                CORVANE_OUTPUT_FAILED, NoSuchFile(), ENOENT}),
    [](const testing::TestParamInfo<OutcomeCase>& param) { return param.param.name; });

// One direction given two ways: as the C API's int and as the C++ enum. Both must name the same
// flip for the byte comparison to hold.
struct BytesCase {
    const char* name;
    int direction;
    corvane::FlipDirection way;
    int exact;
};

void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.name; }

class CFlipBytes : public testing::TestWithParam<BytesCase> {};

// The C entry writes what the C++ flip it chooses writes, in each direction.
TEST_P(CFlipBytes, WritesWhatTheChosenFlipWrites) {
    const BytesCase& c = GetParam();
    const TempDir folder;
    const std::string viaC = folder.File("c.bmp");
    const std::string viaCpp = folder.File("cpp.bmp");
    // A null reason buffer with size 0 and a null system-error pointer: the C entry must accept
    // having nowhere to report, at least when the flip succeeds.
    ASSERT_EQ(corvane_flip_file(kRgb24.c_str(), viaC.c_str(), c.direction, c.exact, nullptr, 0, nullptr),
              CORVANE_FLIPPED);
    // The C++ flip is chosen on exact != 0, the same reading the C entry is expected to make of
    // its int.
    const corvane::FlipResult expected = c.exact != 0 ? corvane::FlipFileExactly(kRgb24.c_str(), viaCpp.c_str(), c.way)
                                                      : corvane::FlipFile(kRgb24.c_str(), viaCpp.c_str(), c.way);
    ASSERT_TRUE(expected) << expected.reason;
    EXPECT_EQ(ReadFileBytes(viaC), ReadFileBytes(viaCpp));
    // Holds only because rgb24.bmp is not symmetric in any direction; a symmetric picture would
    // flip to its own bytes.
    EXPECT_NE(ReadFileBytes(viaC), ReadFileBytes(kRgb24)) << "every direction mirrors the picture";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CFlipBytes,
    testing::Values(
        BytesCase{"exact_top_to_bottom", CORVANE_TOP_TO_BOTTOM, corvane::FlipDirection::TopToBottom, CORVANE_EXACT},
        BytesCase{"exact_left_to_right", CORVANE_LEFT_TO_RIGHT, corvane::FlipDirection::LeftToRight, CORVANE_EXACT},
        BytesCase{"exact_both_ways", CORVANE_BOTH_WAYS, corvane::FlipDirection::Both, CORVANE_EXACT},
        BytesCase{"resaved_top_to_bottom", CORVANE_TOP_TO_BOTTOM, corvane::FlipDirection::TopToBottom, CORVANE_RESAVE},
        BytesCase{"resaved_left_to_right", CORVANE_LEFT_TO_RIGHT, corvane::FlipDirection::LeftToRight, CORVANE_RESAVE},
        BytesCase{"resaved_both_ways", CORVANE_BOTH_WAYS, corvane::FlipDirection::Both, CORVANE_RESAVE}),
    [](const testing::TestParamInfo<BytesCase>& param) { return param.param.name; });

// Both ways at once is top-to-bottom, then left-to-right, of each flip.
TEST(CFlipBothWays, IsOneWayAfterTheOther) {
    // Each mode gets its own folder, so the three outputs of one mode never meet those of the
    // other.
    for (const int exact : {CORVANE_EXACT, CORVANE_RESAVE}) {
        const TempDir folder;
        const std::string both = folder.File("both.bmp");
        const std::string once = folder.File("once.bmp");
        const std::string twice = folder.File("twice.bmp");
        ASSERT_EQ(corvane_flip_file(kRgb24.c_str(), both.c_str(), CORVANE_BOTH_WAYS, exact, nullptr, 0, nullptr),
                  CORVANE_FLIPPED);
        ASSERT_EQ(corvane_flip_file(kRgb24.c_str(), once.c_str(), CORVANE_TOP_TO_BOTTOM, exact, nullptr, 0, nullptr),
                  CORVANE_FLIPPED);
        // The second call reads the first call's output, so the left-to-right flip is applied to
        // the picture already flipped top to bottom.
        ASSERT_EQ(corvane_flip_file(once.c_str(), twice.c_str(), CORVANE_LEFT_TO_RIGHT, exact, nullptr, 0, nullptr),
                  CORVANE_FLIPPED);
        EXPECT_EQ(ReadFileBytes(both), ReadFileBytes(twice)) << "exact " << exact;
    }
}

class CFlipUnknownDirection : public testing::TestWithParam<int> {};

// A direction the C API does not name is refused before any file is opened: an existing output
// keeps its bytes, and the reason names the value and the directions there are.
TEST_P(CFlipUnknownDirection, IsRefusedAndWritesNothing) {
    const int direction = GetParam();
    for (const int exact : {CORVANE_EXACT, CORVANE_RESAVE}) {
        const TempDir folder;
        const std::string output = folder.File("out.bmp");
        // A placeholder output whose four bytes must survive the refusal, showing that the output
        // was neither opened for writing nor replaced.
        const testing_support::Bytes kept = {'k', 'e', 'p', 't'};
        testing_support::WriteFileBytes(output, kept);
        char reason[256];
        int systemError = -1;
        EXPECT_EQ(
            corvane_flip_file(kRgb24.c_str(), output.c_str(), direction, exact, reason, sizeof reason, &systemError),
            CORVANE_UNKNOWN_DIRECTION);
        EXPECT_EQ(reason, "direction " + std::to_string(direction) +
                              " is none of 0 (top to bottom), 1 (left to right), 2 (both ways)");
        // No system call failed, so the error slot is set to 0 rather than left at -1.
        EXPECT_EQ(systemError, 0);
        EXPECT_EQ(ReadFileBytes(output), kept);
        EXPECT_EQ(folder.ListEntries(), "out.bmp");
    }
}

// Values just past the last direction, below the first, well beyond both, and the two ends of int;
// the reason must print each value in full, including INT_MIN's sign.
INSTANTIATE_TEST_SUITE_P(Values, CFlipUnknownDirection, testing::Values(3, -1, 7, INT_MIN, INT_MAX));

// A file with its last bytes dropped, the flip mode to use, and the exact reason the default call
// must give.
struct CutShortCase {
    const char* name;
    std::string whole;  // the file cut short by `cut` bytes
    // Must be smaller than the file's size, because WriteCutShort resizes to the size minus cut.
    std::size_t cut;
    int exact;
    const char* missing;  // the refusal's words
};

void PrintTo(const CutShortCase& c, std::ostream* out) { *out << c.name; }

class CFlipCutShort : public testing::TestWithParam<CutShortCase> {
protected:
    // Writes the case's file minus its last cut bytes as cut.bmp in the given folder and returns
    // that path. The folder outlives the call, so the file stays for the test.
    std::string WriteCutShort(const TempDir& folder) const {
        const CutShortCase& c = GetParam();
        testing_support::Bytes bytes = ReadFileBytes(c.whole);
        bytes.resize(bytes.size() - c.cut);
        const std::string path = folder.File("cut.bmp");
        testing_support::WriteFileBytes(path, bytes);
        return path;
    }
};

// A file cut short is refused as bmpflip refuses it, and nothing is written.
TEST_P(CFlipCutShort, IsRefusedByDefault) {
    const CutShortCase& c = GetParam();
    const TempDir folder;
    const std::string input = WriteCutShort(folder);
    char reason[256];
    int systemError = -1;
    EXPECT_EQ(corvane_flip_file(input.c_str(), folder.File("out.bmp").c_str(), CORVANE_TOP_TO_BOTTOM, c.exact, reason,
                                sizeof reason, &systemError),
              CORVANE_INPUT_REFUSED);
    // EXPECT_STREQ compares up to the terminator, so the whole reason must match, for example
    // three of the 64 rows lost to the 1000 bytes cut from rgb24.bmp.
    EXPECT_STREQ(reason, c.missing);
    EXPECT_EQ(systemError, 0);
    // Only the input remains: the refused call did not create out.bmp.
    EXPECT_EQ(folder.ListEntries(), "cut.bmp");
}

// Asked to fill, the C entry writes what the chosen C++ flip writes with its rows filled in.
TEST_P(CFlipCutShort, IsFlippedWhenAskedToFill) {
    const CutShortCase& c = GetParam();
    const TempDir folder;
    const std::string input = WriteCutShort(folder);
    const std::string viaC = folder.File("c.bmp");
    const std::string viaCpp = folder.File("cpp.bmp");
    char reason[256];
    // corvane_flip_file_filling fills the missing rows instead of refusing; a null system-error
    // pointer is again allowed.
    ASSERT_EQ(corvane_flip_file_filling(input.c_str(), viaC.c_str(), CORVANE_TOP_TO_BOTTOM, c.exact, reason,
                                        sizeof reason, nullptr),
              CORVANE_FLIPPED)
        << reason;
    const auto way = corvane::FlipDirection::TopToBottom;
    // The C++ flips are called directly on the short file and must succeed, so they fill where
    // corvane_flip_file refuses.
    const corvane::FlipResult expected = c.exact != 0 ? corvane::FlipFileExactly(input.c_str(), viaCpp.c_str(), way)
                                                      : corvane::FlipFile(input.c_str(), viaCpp.c_str(), way);
    ASSERT_TRUE(expected) << expected.reason;
    // Confirms that the C++ flip saw a short file; without this check the byte comparison would
    // also pass for a file that lost nothing.
    EXPECT_GT(expected.missingRows, 0u);
    EXPECT_EQ(ReadFileBytes(viaC), ReadFileBytes(viaCpp));
}

INSTANTIATE_TEST_SUITE_P(Files, CFlipCutShort,
                         testing::Values(CutShortCase{"rows_missing_exact", kRgb24, 1000, CORVANE_EXACT,
                                                      "cut short: 3 of 64 rows missing"},
                                         CutShortCase{"rows_missing_resaved", kRgb24, 1000, CORVANE_RESAVE,
                                                      "cut short: 3 of 64 rows missing"},
                                         CutShortCase{"run_length_stream_broken_off", kRle8, 1000, CORVANE_EXACT,
                                                      "cut short: 7 of 64 rows missing"}),
                         [](const testing::TestParamInfo<CutShortCase>& param) { return param.param.name; });

// A reason text, the buffer size handed to CopyReason, and the string the buffer must then hold.
struct ReasonCase {
    const char* name;
    const char* text;
    std::size_t size;
    const char* copied;
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

class ReasonBuffer : public testing::TestWithParam<ReasonCase> {};

// The buffer holds a null-terminated prefix of whole characters and no byte beyond `size`.
TEST_P(ReasonBuffer, HoldsWholeCharactersNullTerminated) {
    const ReasonCase& c = GetParam();
    // Sixteen bytes, more than any case's size, so the bytes past size can be checked as
    // untouched.
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    corvane::CopyReason(c.text, buffer, c.size);
    EXPECT_STREQ(buffer, c.copied);
    // From index size on, every byte keeps its '#': CopyReason writes at most size bytes,
    // terminator included.
    for (std::size_t index = c.size; index < sizeof buffer; ++index) EXPECT_EQ(buffer[index], '#') << index;
}

// Worked cuts: size 6 holds "seven" and its terminator, and size 5 keeps four bytes. Size 4 leaves
// three bytes for text, so "ab" plus the first byte of a two-byte character would split it, and
// only "ab" is kept. With "a" and a three-byte character, size 4 would keep two of its three
// bytes, so all three are dropped. Size 5 keeps the whole character and cuts the "!".
INSTANTIATE_TEST_SUITE_P(Cuts, ReasonBuffer,
                         testing::Values(ReasonCase{"fits", "short", 8, "short"},
                                         ReasonCase{"fits_exactly", "seven", 6, "seven"},
                                         ReasonCase{"one_byte_short", "seven", 5, "seve"},
                                         ReasonCase{"room_for_the_terminator_only", "text", 1, ""},
                                         ReasonCase{"cut_before_a_two_byte_character", "ab\xC3\xBF", 4, "ab"},
                                         ReasonCase{"cut_inside_a_three_byte_character", "a\xE2\x82\xAC!", 4, "a"},
                                         ReasonCase{"whole_character_kept", "a\xE2\x82\xAC!", 5, "a\xE2\x82\xAC"}),
                         [](const testing::TestParamInfo<ReasonCase>& param) { return param.param.name; });

TEST(ReasonBuffer, WritesNothingIntoNoRoom) {
    char buffer[4] = {'#', '#', '#', '#'};
    // Size 0 leaves no room even for the terminator, so all four bytes stay '#'.
    corvane::CopyReason("text", buffer, 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "####");
    corvane::CopyReason("text", nullptr, 8);  // no buffer: nothing to write, nothing to fail
}

// A failed flip's reason through a small buffer: cut, and terminated within it.
TEST(CFlipReason, IsCutToTheCallersBuffer) {
    const TempDir folder;
    // The array has six bytes but only five are offered, so its last byte shows whether anything
    // was written past the given size.
    char reason[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(corvane_flip_file(kRle8.c_str(), folder.File("out.bmp").c_str(), CORVANE_LEFT_TO_RIGHT, CORVANE_RESAVE,
                                reason, 5, nullptr),
              CORVANE_INPUT_REFUSED);
    // Five bytes hold the first four characters of "run-length compression (RLE8)" and the
    // terminator; the resaving flip refuses the run-length file as in the outcome cases.
    EXPECT_STREQ(reason, "run-");
    EXPECT_EQ(reason[5], '#');
}

// A path outside ASCII: its bytes on POSIX. On Windows the library's narrow calls read the ANSI
// code page, so unless that is UTF-8 the path is refused, and no file of another name is written.
TEST(CFlipPaths, NonAsciiPathReachesItsFileOrIsRefused) {
    const TempDir folder;
    // The name is given as escape bytes, so its bytes are the same whatever encoding the source
    // file is read in.
    const std::string output = folder.File("flipped-\xC3\xBF\xE2\x82\xAC.bmp");
    char reason[256];
    const corvane_flip_outcome outcome = corvane_flip_file(kRgb24.c_str(), output.c_str(), CORVANE_TOP_TO_BOTTOM,
                                                           CORVANE_EXACT, reason, sizeof reason, nullptr);
#if defined(_WIN32)
    // GetACP returns the ANSI code page in use; only when it is UTF-8 can the library's narrow
    // calls reach this name.
    if (GetACP() != CP_UTF8) {
        EXPECT_EQ(outcome, CORVANE_OUTPUT_FAILED);
        EXPECT_STREQ(reason, corvane::kPathBeyondCodePage);
        EXPECT_EQ(folder.ListEntries(), "");
        // Used as input, the same name is refused too, with the same reason as for output.
        EXPECT_EQ(corvane_flip_file(output.c_str(), folder.File("out.bmp").c_str(), CORVANE_TOP_TO_BOTTOM,
                                    CORVANE_EXACT, reason, sizeof reason, nullptr),
                  CORVANE_INPUT_REFUSED);
        EXPECT_STREQ(reason, corvane::kPathBeyondCodePage);
        // Returns here, so the expectations below never run on a code page other than UTF-8.
        return;
    }
#endif
    EXPECT_EQ(outcome, CORVANE_FLIPPED) << reason;
    // The folder lists exactly the requested name, so the path's bytes reached the file system
    // unchanged.
    EXPECT_EQ(folder.ListEntries(), "flipped-\xC3\xBF\xE2\x82\xAC.bmp");
}

}  // namespace CORVANE_TEST_FILE
