// Every good corpus file, cut down to a few pixels, with each byte set to 0x00 and to 0xFF, each bit
// flipped in turn, and cut short at every length. Each mutant is loaded from memory and, when it
// loads, mirrored both ways: nothing crashes (the sanitizer builds also catch any access outside the
// grid), the loader answers true or false, and it never builds a grid beyond the pixel limit.
// Saving arbitrary pictures is the load_mirror_save fuzz target's part.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "corpus_manifest.h"
#include "cut_down.h"
#include "image_mirror.h"
#include "memory_stream.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Low enough that every header claiming a large picture is refused for it; the cut-down pictures
// and most of their mutants are far below it.
constexpr std::uint64_t kSweepPixelLimit = 4096;
constexpr int kFailuresShown = 10;

std::uint64_t PixelCount(const BmpImage& image) {
    return static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height());
}

// What is wrong with how the library treats `mutant`, if anything.
std::optional<std::string> ProblemWith(const Bytes& mutant, bool& loaded) {
    BmpImage image;
    loaded = corvane::LoadFromMemory(image, mutant.data(), mutant.size());
    if (!corvane::WithinPixelLimit(PixelCount(image))) return "grid beyond the pixel limit";
    if (!loaded) return std::nullopt;
    corvane::MirrorTopToBottom(image);
    corvane::MirrorLeftToRight(image);
    return std::nullopt;
}

class MutationSweep : public testing::TestWithParam<CorpusEntry> {
protected:
    void SetUp() override { corvane::SetPixelLimit(kSweepPixelLimit); }
    void TearDown() override { corvane::SetPixelLimit(0); }

    void Check(const Bytes& mutant, const std::string& mutation) {
        bool loaded = false;
        const std::optional<std::string> problem = ProblemWith(mutant, loaded);
        ++mutants;
        if (loaded) ++loadedMutants;
        if (problem && ++failures <= kFailuresShown) ADD_FAILURE() << mutation << ": " << *problem;
    }

    int mutants = 0;
    int loadedMutants = 0;
    int failures = 0;
};

TEST_P(MutationSweep, EveryMutantIsLoadedOrRefusedWithinThePixelLimit) {
    const CorpusEntry& entry = GetParam();
    const Bytes file = CutDownPicture(ReadFileBytes(entry.Path()));
    bool cutDownLoads = false;
    ASSERT_EQ(ProblemWith(file, cutDownLoads), std::nullopt);
    ASSERT_EQ(cutDownLoads, entry.loads) << "the cut-down copy should load as the whole file does";

    Bytes mutant = file;
    for (std::size_t offset = 0; offset < file.size(); ++offset) {
        const std::string at = "byte " + std::to_string(offset);
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            mutant[offset] = value;
            Check(mutant, at + " set to " + std::to_string(value));
        }
        for (int bit = 0; bit < 8; ++bit) {
            mutant[offset] = static_cast<std::uint8_t>(file[offset] ^ (1u << bit));
            Check(mutant, at + " bit " + std::to_string(bit) + " flipped");
        }
        mutant[offset] = file[offset];
    }
    for (std::size_t length = 0; length < file.size(); ++length) {
        Check(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)),
              "cut to " + std::to_string(length) + " bytes");
    }
    EXPECT_EQ(failures, 0) << "of " << mutants << " mutants";
    RecordProperty("bytes", static_cast<int>(file.size()));
    RecordProperty("mutants", mutants);
    RecordProperty("loaded", loadedMutants);
}

std::vector<CorpusEntry> GoodCorpusFiles() {
    std::vector<CorpusEntry> good;
    for (const CorpusEntry& entry : ReadCorpusManifest()) {
        if (entry.set == "good") good.push_back(entry);
    }
    return good;
}

INSTANTIATE_TEST_SUITE_P(GoodCorpus, MutationSweep, testing::ValuesIn(GoodCorpusFiles()), CorpusTestName);

}  // namespace CORVANE_TEST_FILE
