#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "corpus_manifest.h"
#include "pam_reader.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Bits of each channel to compare: all 8, or the widths of a 16-bit file's fields.
struct ComparedBits {
    int red = 8, green = 8, blue = 8;
};

ComparedBits ParseCompare(const std::string& compare) {
    ComparedBits bits;
    if (compare.rfind("bits:", 0) == 0)
        std::sscanf(compare.c_str() + 5, "%d,%d,%d", &bits.red, &bits.green, &bits.blue);
    return bits;
}

bool TopBitsEqual(int actual, int expected, int bits) {
    const int mask = (0xFF << (8 - bits)) & 0xFF;
    return (actual & mask) == (expected & mask);
}

// Compares every pixel's red, green and blue with the reference picture; reports at most five.
void ExpectPixelsOf(const BmpImage& image, const RgbPicture& expected, const ComparedBits& bits) {
    ASSERT_EQ(expected.width, image.Width());
    ASSERT_EQ(expected.height, image.Height());
    int mismatches = 0;
    for (int row = 0; row < image.Height() && mismatches < 5; ++row) {
        for (int column = 0; column < image.Width() && mismatches < 5; ++column) {
            const corvane::Pixel pixel = image.GetPixel(column, row);
            const std::uint8_t* rgb = expected.At(column, row);
            if (!TopBitsEqual(pixel.red, rgb[0], bits.red) || !TopBitsEqual(pixel.green, rgb[1], bits.green) ||
                !TopBitsEqual(pixel.blue, rgb[2], bits.blue)) {
                ++mismatches;
                ADD_FAILURE() << "pixel (" << column << ", " << row << ")";
            }
        }
    }
}

class CorpusFile : public testing::TestWithParam<CorpusEntry> {};

TEST_P(CorpusFile, LoadsAsTheManifestSays) {
    const CorpusEntry& entry = GetParam();
    BmpImage image;
    ASSERT_EQ(image.Load(entry.Path().c_str()), entry.loads);
    if (!entry.loads) return;
    EXPECT_EQ(image.Width(), entry.width);
    EXPECT_EQ(image.Height(), entry.height);
    EXPECT_EQ(image.BitDepth(), entry.bitDepth);
    if (entry.compare == "none") return;

    ExpectPixelsOf(image, ReadPam(entry.ExpectedPath()), ParseCompare(entry.compare));
}

INSTANTIATE_TEST_SUITE_P(Manifest, CorpusFile, testing::ValuesIn(ReadCorpusManifest()), CorpusTestName);

// The reference decoder refuses these two, but their manifest notes say their colour table and
// pixels are those of a good file: the header size of the first is 66, so its table stands at
// offset 80; the second claims more colours than fit before the pixels.
TEST(Corpus, BadFilesWithTheTableAndPixelsOfAGoodOneDecodeLikeIt) {
    struct Case {
        const char* bad;
        const char* goodReference;
    };
    for (const Case& c :
         {Case{"bad/badheadersize.bmp", "expected/pal1.pam"}, Case{"bad/badpalettesize.bmp", "expected/pal8.pam"}}) {
        SCOPED_TRACE(c.bad);
        BmpImage image;
        ASSERT_TRUE(image.Load(TestDataPath(std::string("bmpsuite/") + c.bad).c_str()));
        ExpectPixelsOf(image, ReadPam(TestDataPath(std::string("bmpsuite/") + c.goodReference)), ComparedBits{});
    }
}

TEST(Corpus, EveryFileOfTheSuiteHasAManifestRow) {
    std::set<std::string> listed;
    for (const CorpusEntry& entry : ReadCorpusManifest()) listed.insert(entry.set + "/" + entry.file);
    for (const char* set : {"good", "bad"}) {
        for (const auto& file : std::filesystem::directory_iterator(TestDataPath(std::string("bmpsuite/") + set))) {
            EXPECT_TRUE(listed.count(std::string(set) + "/" + file.path().filename().string())) << file.path();
        }
    }
}

}  // namespace CORVANE_TEST_FILE
