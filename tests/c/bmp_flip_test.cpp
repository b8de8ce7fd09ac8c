/*
 * Tests FlipPaths and BMPFlip, which load a BMP, mirror it and save it, answering FlipFinished,
 * FlipLoadFailed or FlipSaveFailed. Failure cases check the code and which files the folder holds
 * afterwards, so no output or stray file may remain. Success cases reload the output through
 * BmpImage and compare it with ExpectMirrorOf, which also serves as a plain pixel comparison. A
 * manifest-driven suite runs the one-flip and two-flip checks over every loadable corpus file. On
 * POSIX, two more tests cover a failed in-place write under a file-size limit and an output named
 * through an open descriptor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <corvane/bmp_image.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "corpus_manifest.h"
#include "flip_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include "child_process.h"  // POSIX only: a file-size limit in a forked child
#endif

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

std::string CorpusFilePath(const std::string& name) { return TestDataPath("bmpsuite/good/" + name); }

// Records a non-fatal failure when loading fails but still returns the image, so the calling test
// goes on and its later checks report against that image.
BmpImage LoadOrFail(const std::string& path) {
    BmpImage image;
    EXPECT_TRUE(image.Load(path.c_str())) << path;
    return image;
}

// Every pixel of `flipped` holds the colour of the mirrored position of `original` and the alpha
// of its own position.
void ExpectMirrorOf(BmpImage& original, BmpImage& flipped, int direction) {
    ASSERT_EQ(flipped.Width(), original.Width());
    ASSERT_EQ(flipped.Height(), original.Height());
    const int width = original.Width();
    const int height = original.Height();
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            // Only the chosen axis is mirrored; for width 5 and FlipHorizontal, column 1 reads
            // source column 5 - 1 - 1 = 3, while the row stays the same.
            const int sourceColumn = direction == FlipHorizontal ? width - 1 - column : column;
            const int sourceRow = direction == FlipVertical ? height - 1 - row : row;
            Pixel expected = original.GetPixel(sourceColumn, sourceRow);
            expected.alpha = original.GetPixel(column, row).alpha;
            ASSERT_EQ(flipped.GetPixel(column, row), expected) << column << "," << row;
        }
    }
}

// -1 equals neither flip constant, so both source coordinates equal the checked ones and the
// comparison becomes pixel for pixel.
void ExpectSamePixels(BmpImage& first, BmpImage& second) { ExpectMirrorOf(first, second, -1); }

TEST(BMPFlip, MissingInputAnswers222AndWritesNothing) {
    TempDir folder;
    // An empty folder shows that a failed load creates neither the output nor any other file.
    EXPECT_EQ(FlipPaths(folder.File("missing.bmp"), folder.File("out.bmp"), FlipVertical), FlipLoadFailed);
    EXPECT_EQ(folder.ListEntries(), "");
}

// A 16-byte info header is refused as loading refuses it, not read as the 40-byte one with the
// colour table 6 entries late.
TEST(BMPFlip, AShortInfoHeaderAnswers222AndWritesNothing) {
    TempDir folder;
    WriteFileBytes(folder.File("short.bmp"), ShortInfoHeaderFile());
    EXPECT_EQ(FlipPaths(folder.File("short.bmp"), folder.File("out.bmp"), FlipVertical), FlipLoadFailed);
    // Only the input stays: the refusal happens before anything is written.
    EXPECT_EQ(folder.ListEntries(), "short.bmp");
}

TEST(BMPFlip, UnwritableOutputAnswers333) {
    TempDir folder;
    // The output's directory does not exist, so saving fails; the empty listing shows no
    // directories or partial files were made.
    EXPECT_EQ(FlipPaths(CorpusFilePath("rgb24.bmp"), folder.File("no/dir/out.bmp"), FlipVertical), FlipSaveFailed);
    EXPECT_EQ(folder.ListEntries(), "");
}

TEST(BMPFlip, NullPaths) {
    const std::u16string input = ToUtf16(CorpusFilePath("rgb24.bmp"));
    // A null input fails as a load; a valid input with a null output gets as far as saving, so the
    // input is handled first. The UTF-16 buffer is passed as BMPFlipChar units.
    EXPECT_EQ(BMPFlip(nullptr, nullptr, FlipVertical), FlipLoadFailed);
    EXPECT_EQ(BMPFlip(reinterpret_cast<const BMPFlipChar*>(input.c_str()), nullptr, FlipVertical), FlipSaveFailed);
}

TEST(BMPFlip, OtherDirectionsCopyUnmirrored) {
    TempDir folder;
    BmpImage original = LoadOrFail(CorpusFilePath("rgb24.bmp"));
    // 2 and -1 are neither flip constant, and each must still finish and write a pixel-identical
    // copy.
    for (int direction : {2, -1}) {
        ASSERT_EQ(FlipPaths(CorpusFilePath("rgb24.bmp"), folder.File("copy.bmp"), direction), FlipFinished);
        BmpImage copy = LoadOrFail(folder.File("copy.bmp"));
        ExpectSamePixels(original, copy);
    }
}

TEST(BMPFlip, InputAndOutputMayBeTheSameFile) {
    TempDir folder;
    const std::string path = folder.File("in-place.bmp");
    std::filesystem::copy_file(CorpusFilePath("rgb32.bmp"), path);
    BmpImage original = LoadOrFail(path);
    // Reading and writing the same path must still yield the mirror of the original, and the
    // listing shows no other file is left beside it.
    ASSERT_EQ(FlipPaths(path, path, FlipHorizontal), FlipFinished);
    BmpImage flipped = LoadOrFail(path);
    ExpectMirrorOf(original, flipped, FlipHorizontal);
    EXPECT_EQ(folder.ListEntries(), "in-place.bmp");
}

#if !defined(_WIN32)
// POSIX: paths are UTF-8 and any character goes. On Windows BMPFlip reaches files by their UTF-16
// names; tests/windows/flip_dll_host.cpp flips files with names the ANSI code page cannot spell.
TEST(BMPFlip, NonAsciiPaths) {
    TempDir folder;
    const std::string input = folder.File("\xe5\x85\xa5\xe5\x8a\x9b-\xc3\xa9.bmp");
    const std::string output = folder.File("\xe5\x87\xba\xe5\x8a\x9b-\xf0\x9f\x98\x80.bmp");
    std::filesystem::copy_file(CorpusFilePath("rgb24.bmp"), input);
    ASSERT_EQ(FlipPaths(input, output, FlipVertical), FlipFinished);
    BmpImage original = LoadOrFail(input);
    BmpImage flipped = LoadOrFail(output);
    ExpectMirrorOf(original, flipped, FlipVertical);
}
#endif  // !defined(_WIN32)

// At 24 and 32 bits a second flip the same way must give back the corpus file byte for byte, so
// any change the save makes to headers or padding would show here.
TEST(BMPFlip, TrueColourFilesFlippedTwiceAreByteIdentical) {
    TempDir folder;
    for (const char* name : {"rgb24.bmp", "rgb32.bmp"}) {
        for (int direction : {FlipVertical, FlipHorizontal}) {
            ASSERT_EQ(FlipPaths(CorpusFilePath(name), folder.File("once.bmp"), direction), FlipFinished);
            ASSERT_EQ(FlipPaths(folder.File("once.bmp"), folder.File("twice.bmp"), direction), FlipFinished);
            EXPECT_EQ(ReadFileBytes(folder.File("twice.bmp")), ReadFileBytes(CorpusFilePath(name)))
                << name << direction;
        }
    }
}

class FlipCorpusFile : public testing::TestWithParam<CorpusEntry> {};

// Files whose colours need more precision than the 5-6-5 words written at 16 bits.
bool LosesPrecisionWhenWritten(const CorpusEntry& entry) { return entry.file == "rgb16-880.bmp"; }

TEST_P(FlipCorpusFile, OnceMirrorsAndTwiceRestoresEveryPixel) {
    TempDir folder;
    const CorpusEntry& entry = GetParam();
    // The picture as written back unmirrored: what both flips are measured against.
    ASSERT_EQ(FlipPaths(entry.Path(), folder.File("copy.bmp"), 2), FlipFinished);
    BmpImage original = LoadOrFail(folder.File("copy.bmp"));
    if (!LosesPrecisionWhenWritten(entry)) {
        BmpImage asLoaded = LoadOrFail(entry.Path());
        ExpectSamePixels(asLoaded, original);
    }
    for (int direction : {FlipVertical, FlipHorizontal}) {
        ASSERT_EQ(FlipPaths(entry.Path(), folder.File("once.bmp"), direction), FlipFinished);
        ASSERT_EQ(FlipPaths(folder.File("once.bmp"), folder.File("twice.bmp"), direction), FlipFinished);
        BmpImage once = LoadOrFail(folder.File("once.bmp"));
        BmpImage twice = LoadOrFail(folder.File("twice.bmp"));
        // The flipped file keeps the depth of the unmirrored copy.
        EXPECT_EQ(once.BitDepth(), original.BitDepth());
        ExpectMirrorOf(original, once, direction);
        ExpectSamePixels(original, twice);
    }
}

// Only entries the manifest marks as loading take part; the others are never flipped here.
std::vector<CorpusEntry> LoadableCorpusFiles() {
    std::vector<CorpusEntry> loadable;
    for (const CorpusEntry& entry : ReadCorpusManifest()) {
        if (entry.loads) loadable.push_back(entry);
    }
    return loadable;
}

// CorpusTestName gives each instance its name, so a failure points at the corpus file.
INSTANTIATE_TEST_SUITE_P(Manifest, FlipCorpusFile, testing::ValuesIn(LoadableCorpusFiles()), CorpusTestName);

#if !defined(_WIN32)
// POSIX only: a file-size limit in a forked child.
TEST(BMPFlip, AFailedInPlaceWriteAnswers333AndKeepsTheOriginal) {
    TempDir folder;
    const std::string path = folder.File("in-place.bmp");
    std::filesystem::copy_file(CorpusFilePath("rgb24.bmp"), path);
    const Bytes original = ReadFileBytes(path);
    // The limit is half the file's size, so saving must fail partway. If the limit cannot be set,
    // the child answers kChildSetupFailed, and the check against FlipSaveFailed fails.
    const auto result = RunInChild(ChildSetup::ForFileSizeLimits(), [&] {
        return SetFileSizeLimit(original.size() / 2) ? FlipPaths(path, path, FlipVertical) : kChildSetupFailed;
    });
    EXPECT_EQ(result, std::optional<int>(FlipSaveFailed));
    // The file keeps its original bytes after the failed save, and the listing shows nothing else
    // was left beside it.
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(folder.ListEntries(), "in-place.bmp");
}

// A descriptor's name (/dev/fd/N, /proc/self/fd/N) is written through the descriptor, as the shell
// writes it: what the process wrote before and after stays, in order, in the same file.
TEST(BMPFlip, AnOutputNamedThroughADescriptorIsWrittenInOrderWithWhatSurroundsIt) {
    TempDir folder;
    const std::string expectedPath = folder.File("expected.bmp");
    ASSERT_EQ(FlipPaths(CorpusFilePath("rgb24.bmp"), expectedPath, FlipHorizontal), FlipFinished);
    const Bytes flipped = ReadFileBytes(expectedPath);
    for (const std::string pattern : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string log = folder.File("log");
        // O_APPEND makes every write, the test's and the flip's, land at the current end. O_TRUNC
        // empties the log that the previous pattern filled.
        const int descriptor = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(write(descriptor, "H", 1), 1);
        EXPECT_EQ(FlipPaths(CorpusFilePath("rgb24.bmp"), pattern + std::to_string(descriptor), FlipHorizontal),
                  FlipFinished)
            << pattern;
        ASSERT_EQ(write(descriptor, "T", 1), 1);
        close(descriptor);
        // For a flipped file of n bytes the log must hold n + 2: 'H' at 0, the picture at 1
        // through n, and 'T' at n + 1.
        Bytes expected(flipped.size() + 2, 'H');
        std::copy(flipped.begin(), flipped.end(), expected.begin() + 1);
        expected.back() = 'T';
        EXPECT_EQ(ReadFileBytes(log), expected) << pattern;
        // Only the reference output and the log exist; no file named like the descriptor path was
        // created in the folder.
        EXPECT_EQ(folder.ListEntries(), "expected.bmp log") << pattern;
    }
}
#endif  // !defined(_WIN32)

}  // namespace CORVANE_TEST_FILE
