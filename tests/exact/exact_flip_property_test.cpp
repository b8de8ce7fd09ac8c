// The exact flip against a decoder of its own, over files of every layout drawn from seeds and over
// the good files of the corpus: the flipped file holds the mirrored pixels, every byte around them is
// the input's, and a second flip gives the input back.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <corvane/exact_flip.h>

#include "exact_flip_runner.h"
#include "layout_files.h"
#include "reference_decoder.h"
#include "test_file_scope.h"

using corvane::FlipDirection;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Each layout kind is drawn from 24 seeds. Odd seeds ask for top-down rows, so half the files of a
// kind that allows them store their rows top first.
constexpr int kSeedsPerLayout = 24;
// Byte offsets of header fields in the whole file. bfSize sits at 2 in the file header.
// biSizeImage sits at 34, which is 14 + 20. bV5ProfileData sits at 126, which is 14 + 112; it
// counts from the info header's start and exists only in a 124-byte header.
constexpr std::size_t kBfSize = 2;
constexpr std::size_t kBiSizeImage = 34;
constexpr std::size_t kV5ProfileData = 126;

// Only the directions that move pixels. Unmirrored has its own test below.
const FlipDirection kMirrors[] = {FlipDirection::TopToBottom, FlipDirection::LeftToRight, FlipDirection::Both};

// Gives the text used in failure traces. Any value outside the three mirrors, Unmirrored included,
// reads "unmirrored".
const char* NameOf(FlipDirection direction) {
    switch (direction) {
        case FlipDirection::TopToBottom: return "top-to-bottom";
        case FlipDirection::LeftToRight: return "left-to-right";
        case FlipDirection::Both: return "both ways";
        default: return "unmirrored";
    }
}

// Builds a trace such as "<kind>, seed 3, both ways", so a failure names the exact file and
// direction that broke it.
std::string Describe(const LayoutKind& kind, int seed, FlipDirection direction) {
    std::ostringstream text;
    text << kind.name << ", seed " << seed << ", " << NameOf(direction);
    return text.str();
}

// The file of `kind` from `seed`; odd seeds ask for top-down rows where the kind has them.
Bytes LayoutFileFromSeed(const LayoutKind& kind, int seed) {
    // The generator's seed is seed * 7919 plus the length of the kind's name: seed 2 of a kind
    // named "rle8" gives 15842. The arithmetic is unsigned, so it wraps instead of overflowing.
    // The spec and the file draw from this one generator in turn, so their order fixes the bytes.
    std::mt19937 random(static_cast<std::uint32_t>(seed) * 7919u + static_cast<std::uint32_t>(kind.name.size()));
    return WriteLayoutFile(DrawLayoutSpec(kind, seed % 2 == 1, random), random);
}

// Copies the half-open range [begin, end). The caller keeps end within the vector.
Bytes Slice(const Bytes& bytes, std::size_t begin, std::size_t end) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// The bytes before the pixels with the fields a new run-length stream changes set to zero.
Bytes PrefixWithoutLengths(const Bytes& file, std::size_t pixelOffset) {
    // Blanks the four bytes of bfSize and biSizeImage. It also blanks bV5ProfileData, but only
    // when the info header size read at offset 14 is 124. Otherwise that list entry is 0, which
    // the check skips.
    Bytes prefix = Slice(file, 0, pixelOffset);
    const std::uint32_t infoSize = LittleEndian32At(file, 14);
    for (const std::size_t field : {kBfSize, kBiSizeImage, infoSize == 124 ? kV5ProfileData : std::size_t{0}})
        if (field != 0)
            for (std::size_t index = field; index < field + 4; ++index) prefix[index] = 0;
    return prefix;
}

// Uncompressed: the headers, table, gap and what follows the rows are the input's bytes.
void ExpectRowSurroundingsKept(const Bytes& input, const DecodedFile& decoded, const Bytes& output) {
    // An uncompressed flip keeps the file's length. Asserting it first returns from this helper
    // before the slices below could run past a shorter output.
    ASSERT_EQ(output.size(), input.size());
    // Both ranges come from the input's decoding, because uncompressed pixels stay at the same
    // offsets.
    EXPECT_EQ(Slice(output, 0, decoded.pixelOffset), Slice(input, 0, decoded.pixelOffset)) << "bytes before the pixels";
    EXPECT_EQ(Slice(output, decoded.pixelEnd, output.size()), Slice(input, decoded.pixelEnd, input.size()))
        << "bytes after the pixels";
}

// Run-length: the same bytes around a new stream, whose lengths the headers give; a profile after
// the stream moves with it.
void ExpectStreamSurroundingsKept(const Bytes& input, const DecodedFile& before, const Bytes& output,
                                  const DecodedFile& after) {
    // Each prefix is cut at its own file's pixel offset, and the length fields are zeroed, since a
    // re-encoded stream changes them while every other header byte must match.
    EXPECT_EQ(PrefixWithoutLengths(output, after.pixelOffset), PrefixWithoutLengths(input, before.pixelOffset));
    EXPECT_EQ(Slice(output, after.pixelEnd, output.size()), Slice(input, before.pixelEnd, input.size()))
        << "bytes after the stream";
    EXPECT_EQ(LittleEndian32At(output, kBfSize), output.size()) << "bfSize";
    EXPECT_EQ(LittleEndian32At(output, kBiSizeImage), after.pixelEnd - after.pixelOffset) << "biSizeImage";
    // Only a 124-byte header holds a profile offset, so other headers stop here.
    if (LittleEndian32At(input, 14) != 124) return;
    const std::uint32_t profileData = LittleEndian32At(input, kV5ProfileData);
    // The offset counts from byte 14. A profile at or after the input stream's end moves by the
    // change in stream length: with offset 200, an old end of 180 and a new end of 190, 214 ≥ 180
    // holds, so 210 is expected. An offset of 0 means no profile and stays 0.
    const bool profileAfterStream = profileData != 0 && 14 + std::size_t{profileData} >= before.pixelEnd;
    const std::uint32_t expected =
        profileAfterStream ? static_cast<std::uint32_t>(profileData + after.pixelEnd - before.pixelEnd) : profileData;
    EXPECT_EQ(LittleEndian32At(output, kV5ProfileData), expected) << "profile offset";
}

// Flips `input` and checks the output's pixels against the decoded input mirrored, and the bytes
// around them; returns the output.
Bytes ExpectMirroredPixels(ExactFlipRunner& runner, const Bytes& input, FlipDirection direction) {
    // Each failure is recorded with ADD_FAILURE rather than an assertion, and the helper returns
    // empty bytes so the caller's loop can carry on to the next direction.
    const std::optional<DecodedFile> before = DecodeStoredPixels(input);
    if (!before) {
        ADD_FAILURE() << "the reference decoder cannot read the input";
        return {};
    }
    const ExactFlipRun run = runner.Flip(input, direction);
    if (!run.result) {
        ADD_FAILURE() << "refused: " << run.result.reason;
        return {};
    }
    const std::optional<DecodedFile> after = DecodeStoredPixels(run.output);
    if (!after) {
        ADD_FAILURE() << "the reference decoder cannot read the output";
        // The output is still returned, so a caller can attempt the second flip on it.
        return run.output;
    }
    EXPECT_TRUE(after->picture == Mirrored(before->picture, direction)) << "pixels not the input's mirrored";
    // A run-length input gets a new stream whose length can change. Uncompressed rows keep every
    // offset.
    if (before->runLength) {
        ExpectStreamSurroundingsKept(input, *before, run.output, *after);
    } else {
        ExpectRowSurroundingsKept(input, *before, run.output);
    }
    return run.output;
}

// Only uncompressed kinds are covered: a re-encoded run-length stream need not match its input
// byte for byte. Any refusal or mismatch ends the test through ASSERT.
TEST(ExactFlipProperty, FlippingTwiceGivesBackEveryByteOfUncompressedLayouts) {
    ExactFlipRunner runner;
    for (const LayoutKind& kind : UncompressedLayoutKinds()) {
        for (int seed = 0; seed < kSeedsPerLayout; ++seed) {
            const Bytes input = LayoutFileFromSeed(kind, seed);
            for (const FlipDirection direction : kMirrors) {
                SCOPED_TRACE(Describe(kind, seed, direction));
                const ExactFlipRun once = runner.Flip(input, direction);
                ASSERT_TRUE(once.result) << once.result.reason;
                const ExactFlipRun twice = runner.Flip(once.output, direction);
                ASSERT_TRUE(twice.result) << twice.result.reason;
                ASSERT_EQ(twice.output, input);
            }
        }
    }
}

TEST(ExactFlipProperty, OutputHoldsTheMirroredPixelsAndEveryOtherByteOfEveryLayout) {
    ExactFlipRunner runner;
    for (const LayoutKind& kind : AllLayoutKinds()) {
        for (int seed = 0; seed < kSeedsPerLayout; ++seed) {
            const Bytes input = LayoutFileFromSeed(kind, seed);
            for (const FlipDirection direction : kMirrors) {
                SCOPED_TRACE(Describe(kind, seed, direction));
                ExpectMirroredPixels(runner, input, direction);
                if (testing::Test::HasFailure()) return;  // one broken file says enough
            }
        }
    }
}

// Four seeds per kind suffice here. A flip that moves nothing must copy every layout unchanged,
// run-length ones included.
TEST(ExactFlipProperty, UnmirroredCopiesEveryLayoutUnchanged) {
    ExactFlipRunner runner;
    for (const LayoutKind& kind : AllLayoutKinds()) {
        for (int seed = 0; seed < 4; ++seed) {
            SCOPED_TRACE(Describe(kind, seed, FlipDirection::Unmirrored));
            const Bytes input = LayoutFileFromSeed(kind, seed);
            const ExactFlipRun run = runner.Flip(input, FlipDirection::Unmirrored);
            ASSERT_TRUE(run.result) << run.result.reason;
            EXPECT_EQ(run.output, input);
        }
    }
}

// A run-length stream mirrored twice holds the input's pixels again, though not its instructions.
TEST(ExactFlipProperty, RunLengthFlippedTwiceDecodesAsTheInput) {
    ExactFlipRunner runner;
    for (const LayoutKind& kind : AllLayoutKinds()) {
        // Compression 1 is RLE8 and 2 is RLE4; every other kind is skipped.
        if (kind.compression != 1 && kind.compression != 2) continue;
        for (int seed = 0; seed < kSeedsPerLayout; ++seed) {
            const Bytes input = LayoutFileFromSeed(kind, seed);
            for (const FlipDirection direction : kMirrors) {
                SCOPED_TRACE(Describe(kind, seed, direction));
                const ExactFlipRun once = runner.Flip(input, direction);
                ASSERT_TRUE(once.result) << once.result.reason;
                const ExactFlipRun twice = runner.Flip(once.output, direction);
                ASSERT_TRUE(twice.result) << twice.result.reason;
                // Only the decoded pictures are compared, because the second stream's instructions
                // may differ from the input's.
                const auto decodedInput = DecodeStoredPixels(input);
                const auto decodedTwice = DecodeStoredPixels(twice.output);
                ASSERT_TRUE(decodedInput && decodedTwice);
                ASSERT_TRUE(decodedTwice->picture == decodedInput->picture);
            }
        }
    }
}

// Both ways at once writes the very bytes of a top-to-bottom flip followed by a left-to-right one:
// every layout, run-length streams included, whole and cut short (missing rows filled in, a stream
// broken off).
TEST(ExactFlipProperty, BothWaysAtOnceWritesTheBytesOfOneFlipAfterTheOther) {
    ExactFlipRunner runner;
    for (const LayoutKind& kind : AllLayoutKinds()) {
        for (int seed = 0; seed < kSeedsPerLayout; ++seed) {
            const Bytes whole = LayoutFileFromSeed(kind, seed);
            // bfOffBits is read from offset 10.
            const std::uint32_t pixelOffset = LittleEndian32At(whole, 10);
            Bytes cut = whole;
            // Keeps seed % 5 fifths of the bytes after the pixel offset: with 100 such bytes, seed
            // 7 keeps 40. Seeds that are multiples of 5 keep none. When the offset lies at or past
            // the end, cut stays equal to whole.
            if (pixelOffset < whole.size()) cut.resize(pixelOffset + (whole.size() - pixelOffset) * (seed % 5) / 5);
            for (const Bytes& input : {whole, cut}) {
                SCOPED_TRACE(Describe(kind, seed, FlipDirection::Both) + (input.size() < whole.size() ? ", cut" : ""));
                const ExactFlipRun both = runner.Flip(input, FlipDirection::Both);
                const ExactFlipRun vertical = runner.Flip(input, FlipDirection::TopToBottom);
                // Both ways must be refused or admitted exactly as a top-to-bottom flip is. On a
                // refusal there are no outputs to compare.
                ASSERT_EQ(both.result.outcome, vertical.result.outcome) << both.result.reason;
                if (!both.result) continue;
                const ExactFlipRun then = runner.Flip(vertical.output, FlipDirection::LeftToRight);
                ASSERT_TRUE(then.result) << then.result.reason;
                ASSERT_EQ(both.output, then.output);
            }
        }
    }
}

// The sort fixes test order and names, since directory_iterator yields entries in no set order.
std::vector<std::string> GoodCorpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("bmpsuite/good")))
        if (entry.path().extension() == ".bmp") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

class GoodCorpusFile : public testing::TestWithParam<std::string> {};

TEST_P(GoodCorpusFile, FlipsToTheMirroredPixelsWithEveryOtherByteKept) {
    const Bytes input = ReadFileBytes(TestDataPath("bmpsuite/good/" + GetParam()));
    const std::optional<DecodedFile> decoded = DecodeStoredPixels(input);
    // A file the reference decoder cannot read is skipped, not failed, since nothing would check
    // its pixels.
    if (!decoded) GTEST_SKIP() << "a layout the reference decoder does not read";
    ExactFlipRunner runner;
    for (const FlipDirection direction : kMirrors) {
        SCOPED_TRACE(NameOf(direction));
        const Bytes output = ExpectMirroredPixels(runner, input, direction);
        // The second flip is made only for uncompressed files, and only when the first gave bytes.
        // Empty output means the failure is already recorded.
        if (decoded->runLength || output.empty()) continue;
        const ExactFlipRun twice = runner.Flip(output, direction);
        ASSERT_TRUE(twice.result) << twice.result.reason;
        EXPECT_EQ(twice.output, input);
    }
}

INSTANTIATE_TEST_SUITE_P(Bmpsuite, GoodCorpusFile, testing::ValuesIn(GoodCorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& test) {
                             // Drops the four characters of ".bmp" and turns every character that
                             // is not alphanumeric into '_', since gtest accepts only letters,
                             // digits and underscores in parameter names.
                             std::string name = test.param.substr(0, test.param.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace CORVANE_TEST_FILE
