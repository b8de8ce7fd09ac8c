// The flip that works on stored rows must write byte for byte what loading, mirroring and saving
// write, and answer the same result, for every input it takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "corpus_manifest.h"
#include "file_handle.h"
#include "flip_helpers.h"
#include "random_bmp.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "way_runner.h"

using corvane::FlipDirection;
using corvane::WayOutcome;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr FlipDirection kDirections[] = {FlipDirection::TopToBottom, FlipDirection::LeftToRight,
                                         FlipDirection::Unmirrored, FlipDirection::Both};

struct BothWays {
    WayOutcome gridResult = WayOutcome::Declined;
    Bytes gridBytes;
    WayOutcome storedResult = WayOutcome::Declined;
    Bytes storedBytes;
    // The stored way onto a copy of the input written in place, which reads the rows from a staged
    // copy of it.
    WayOutcome inPlaceResult = WayOutcome::Declined;
    Bytes inPlaceBytes;
};

Bytes BytesIfPresent(const std::string& path) {
    corvane::FileHandle file(std::fopen(path.c_str(), "rb"));
    return file ? ReadFileBytes(path) : Bytes{};
}

// Where the copy flipped in place is made: a folder in memory where there is one, since file systems
// on disk may take milliseconds to free a file's blocks, and the flips here are many.
std::string InPlaceCopy(const TempDir& folder) {
    if (std::filesystem::is_directory("/dev/shm"))
        return "/dev/shm/corvane-in-place-" + std::to_string(getpid()) + ".bmp";
    return folder.File("self.bmp");
}

BothWays FlipBothWays(const std::string& input, FlipDirection direction, const TempDir& folder,
                      const corvane::StoredFlipOptions& options = {}) {
    BothWays result;
    const std::string gridOutput = folder.File("grid.bmp");
    const std::string storedOutput = folder.File("stored.bmp");
    std::remove(gridOutput.c_str());
    std::remove(storedOutput.c_str());
    result.gridResult = FlipByGrid(input, gridOutput, direction);
    result.storedResult = FlipByStoredRows(input, storedOutput, direction, options);
    result.gridBytes = BytesIfPresent(gridOutput);
    result.storedBytes = BytesIfPresent(storedOutput);
    const std::string self = InPlaceCopy(folder);
    std::filesystem::copy_file(input, self, std::filesystem::copy_options::overwrite_existing);
    result.inPlaceResult = FlipInPlaceByStoredRows(self, direction, options);
    result.inPlaceBytes = ReadFileBytes(self);
    std::filesystem::remove(self);
    return result;
}

// The flip written in place answers what the stored way answers into another file, and leaves the
// file flipped, or as it was when it refused it.
void ExpectSameInPlace(const BothWays& both, const std::string& input, FlipDirection direction) {
    EXPECT_EQ(both.inPlaceResult, both.storedResult) << input << " direction " << direction << ", in place";
    const Bytes expected = both.inPlaceResult == WayOutcome::Flipped ? both.gridBytes : ReadFileBytes(input);
    EXPECT_TRUE(both.inPlaceBytes == expected) << input << " direction " << direction << ", in place";
}

// Both ways agree; answers whether the stored way took the input.
bool ExpectSameFlip(const std::string& input, FlipDirection direction, const TempDir& folder,
                    const corvane::StoredFlipOptions& options = {}) {
    const BothWays both = FlipBothWays(input, direction, folder, options);
    if (both.storedResult == WayOutcome::Declined) return false;
    EXPECT_EQ(both.storedResult, both.gridResult) << input << " direction " << direction;
    EXPECT_TRUE(both.storedBytes == both.gridBytes) << input << " direction " << direction;
    ExpectSameInPlace(both, input, direction);
    return true;
}

class CorpusBothWays : public testing::TestWithParam<CorpusEntry> {};

TEST_P(CorpusBothWays, WriteTheSameBytes) {
    const CorpusEntry& entry = GetParam();
    const TempDir folder;
    for (const FlipDirection direction : kDirections) {
        if (entry.file == "reallybig.bmp") {
            // Its output would not fit the 32-bit size fields: refused before anything is written.
            const BothWays both = FlipBothWays(entry.Path(), direction, folder);
            EXPECT_EQ(both.storedResult, WayOutcome::OutputFailed);
            EXPECT_TRUE(both.storedBytes.empty());
            continue;
        }
        EXPECT_TRUE(ExpectSameFlip(entry.Path(), direction, folder)) << "direction " << direction;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, CorpusBothWays, testing::ValuesIn(ReadCorpusManifest()), CorpusTestName);

TEST(RandomFilesBothWays, WriteTheSameBytes) {
    std::mt19937 random(20261212);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (int picture = 0; picture < 600; ++picture) {
        WriteFileBytes(input, RandomBmpFile(random));
        for (const FlipDirection direction : kDirections) {
            ASSERT_TRUE(ExpectSameFlip(input, direction, folder)) << "picture " << picture << " not taken";
        }
        if (HasFailure()) FAIL() << "picture " << picture;
    }
}

// Pictures taller than one block of rows (a block holds 256 KiB), with an odd number of rows.
TEST(RandomFilesBothWays, TallPicturesSpanningSeveralBlocksWriteTheSameBytes) {
    std::mt19937 random(7);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const BmpShape shape : {BmpShape{1, 61, 90001}, BmpShape{4, 9, 300001}, BmpShape{8, 3, 600001},
                                 BmpShape{16, 3, 300001}, BmpShape{24, 5, 150001}, BmpShape{32, 2, 300001}}) {
        WriteFileBytes(input, RandomBmpFile(random, shape));
        for (const FlipDirection direction : kDirections) {
            EXPECT_TRUE(ExpectSameFlip(input, direction, folder)) << shape.bitCount << " bits, direction " << direction;
        }
    }
}

// Pictures whose pixels need no conversion (indices that stay, 5-6-5 words, 24 bits), only a few
// indices changed, or only arithmetic (5-5-5 words), next to drawn tables and masks, at widths around every vector step of
// the row kernels, with and without padding, odd at 1 and 4 bits; vertical flips of rows without
// padding that need no conversion are written straight from the input.
TEST(RandomFilesBothWays, PicturesAtEveryCodingAndVectorWidthWriteTheSameBytes) {
    struct Coding {
        std::uint16_t bitCount;
        PixelCoding coding;
    };
    std::mt19937 random(20);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const Coding c :
         {Coding{1, PixelCoding::DistinctTable}, Coding{1, PixelCoding::Drawn}, Coding{4, PixelCoding::DistinctTable},
          Coding{4, PixelCoding::Drawn}, Coding{8, PixelCoding::DistinctTable}, Coding{8, PixelCoding::FewRepeats},
          Coding{8, PixelCoding::Drawn}, Coding{4, PixelCoding::FewRepeats}, Coding{16, PixelCoding::Masks565},
          Coding{16, PixelCoding::Masks555}, Coding{16, PixelCoding::NoMasks}, Coding{16, PixelCoding::Drawn},
          Coding{24, PixelCoding::Drawn}, Coding{32, PixelCoding::Drawn}}) {
        for (const std::int32_t width : {1, 2, 5, 8, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 96, 129, 256, 301}) {
            WriteFileBytes(input, RandomBmpFile(random, BmpShape{c.bitCount, width, 5}, c.coding));
            for (const FlipDirection direction : kDirections) {
                EXPECT_TRUE(ExpectSameFlip(input, direction, folder))
                    << c.bitCount << " bits, coding " << static_cast<int>(c.coding) << ", width " << width
                    << ", direction " << direction;
            }
        }
        if (HasFailure()) FAIL() << c.bitCount << " bits, coding " << static_cast<int>(c.coding);
    }
}

// Tall pictures whose rows need no conversion and have no padding, flipped top to bottom straight
// from the input: several windows of rows, the last one partly filled, and windows of more rows
// than one write takes.
TEST(RandomFilesBothWays, TallPicturesWrittenStraightFromTheInputWriteTheSameBytes) {
    struct Tall {
        BmpShape shape;
        PixelCoding coding;
    };
    std::mt19937 random(21);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const Tall tall :
         {Tall{BmpShape{24, 4, 50001}, PixelCoding::Drawn}, Tall{BmpShape{8, 8, 70001}, PixelCoding::DistinctTable},
          Tall{BmpShape{16, 2, 100001}, PixelCoding::Masks565},
          Tall{BmpShape{1, 32, 90001}, PixelCoding::DistinctTable},
          Tall{BmpShape{4, 8000, 301}, PixelCoding::DistinctTable}}) {
        WriteFileBytes(input, RandomBmpFile(random, tall.shape, tall.coding));
        EXPECT_TRUE(ExpectSameFlip(input, FlipDirection::TopToBottom, folder)) << tall.shape.bitCount << " bits";
    }
}

// Every depth, with widths whose last byte is partly used at 1 and 4 bits.
constexpr BmpShape kSmallShapes[] = {BmpShape{1, 13, 5}, BmpShape{4, 7, 4},  BmpShape{8, 5, 3},
                                     BmpShape{16, 3, 4}, BmpShape{24, 3, 3}, BmpShape{32, 3, 3}};

// Blocks smaller than a row cut each row into pieces, which at 1 and 4 bits start inside a byte of
// the mirrored row; blocks of a few rows make several rounds of blocks.
constexpr std::uint64_t kBlockSizes[] = {1, 2, 3, 5, 7, 16, 40, 1u << 18};

TEST(RandomFilesBothWays, RowsInPiecesWriteTheSameBytes) {
    std::mt19937 random(18);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const BmpShape shape : {BmpShape{1, 77, 3}, BmpShape{1, 9, 4}, BmpShape{4, 31, 3}, BmpShape{4, 3, 4},
                                 BmpShape{8, 23, 3}, BmpShape{16, 11, 4}, BmpShape{24, 13, 3}, BmpShape{32, 9, 5}}) {
        for (int picture = 0; picture < 4; ++picture) {
            WriteFileBytes(input, RandomBmpFile(random, shape));
            for (const std::uint64_t blockBytes : kBlockSizes) {
                for (const FlipDirection direction : kDirections) {
                    EXPECT_TRUE(ExpectSameFlip(input, direction, folder, {blockBytes}))
                        << shape.bitCount << " bits, width " << shape.width << ", block " << blockBytes
                        << ", direction " << direction;
                }
            }
            if (HasFailure()) FAIL() << shape.bitCount << " bits, picture " << picture;
        }
    }
}

// Each way the stored rows can move between the files (one read and one gathered write per block,
// blocks read and written at their offsets, blocks through the streams' buffers) writes what the
// grid writes, for pictures of several blocks, whole and cut short in their rows.
TEST(RandomFilesBothWays, EveryWayOfMovingBlocksWritesTheSameBytes) {
    struct BlockWay {
        const char* name;
        corvane::StoredFlipOptions options;
    };
    const BlockWay ways[] = {
        {"gathered copies", {}},
        {"positioned blocks", {corvane::kStoredFlipBlockBytes, false, corvane::BlockIo::Positioned}},
        {"blocks through the stream", {corvane::kStoredFlipBlockBytes, false, corvane::BlockIo::ThroughStream}},
        {"positioned pieces of rows", {1000, true, corvane::BlockIo::Positioned}},
    };
    std::mt19937 random(26);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const BmpShape shape : {BmpShape{1, 999, 3001}, BmpShape{4, 301, 4001}, BmpShape{8, 257, 2001},
                                 BmpShape{16, 129, 2501}, BmpShape{24, 99, 1501}, BmpShape{32, 77, 1801}}) {
        const Bytes file = RandomBmpFile(random, shape);
        const std::size_t cut = file.size() - std::uniform_int_distribution<std::size_t>(1, file.size() / 3)(random);
        for (const std::size_t length : {file.size(), cut}) {
            WriteFileBytes(input, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
            for (const BlockWay& way : ways) {
                for (const FlipDirection direction : kDirections) {
                    EXPECT_TRUE(ExpectSameFlip(input, direction, folder, way.options))
                        << shape.bitCount << " bits, " << length << " of " << file.size() << " bytes, " << way.name
                        << ", direction " << direction;
                }
            }
        }
    }
}

// A file that ends anywhere: in its headers (refused), its table or masks, or its rows, whole or
// partly (white rows where the file ends; at 16 bits the last word read repeats), in whole rows and
// in pieces of rows.
TEST(RandomFilesBothWays, FilesCutShortAnywhereWriteTheSameBytes) {
    std::mt19937 random(1812);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const BmpShape shape : kSmallShapes) {
        for (int picture = 0; picture < 3; ++picture) {
            const Bytes file = RandomBmpFile(random, shape);
            for (std::size_t length = 0; length <= file.size(); ++length) {
                WriteFileBytes(input, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
                for (const std::uint64_t blockBytes : {std::uint64_t{3}, corvane::kStoredFlipBlockBytes}) {
                    for (const FlipDirection direction : kDirections) {
                        EXPECT_TRUE(ExpectSameFlip(input, direction, folder, {blockBytes}))
                            << shape.bitCount << " bits, " << length << " of " << file.size() << " bytes, block "
                            << blockBytes << ", direction " << direction;
                    }
                }
                if (HasFailure()) FAIL() << shape.bitCount << " bits, cut at " << length;
            }
        }
    }
}

// Both ways at once, in one pass over the stored rows, writes the very bytes of a top-to-bottom flip
// followed by a left-to-right one (at 32 bits the colours move and each position keeps its alpha
// byte in both): at every depth, in blocks of rows, in pieces of rows and cut short anywhere.
TEST(RandomFilesBothWays, BothWaysAtOnceWritesTheBytesOfOneFlipAfterTheOther) {
    std::mt19937 random(2718);
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    const std::string vertical = folder.File("vertical.bmp");
    const std::string then = folder.File("then.bmp");
    const std::string both = folder.File("both.bmp");
    for (const BmpShape shape : kSmallShapes) {
        const Bytes file = RandomBmpFile(random, shape);
        for (std::size_t length = 0; length <= file.size(); ++length) {
            WriteFileBytes(input, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
            for (const std::uint64_t blockBytes : {std::uint64_t{3}, corvane::kStoredFlipBlockBytes}) {
                const WayOutcome once = FlipByStoredRows(input, both, FlipDirection::Both, {blockBytes});
                ASSERT_EQ(once, FlipByStoredRows(input, vertical, FlipDirection::TopToBottom, {blockBytes}));
                if (once != WayOutcome::Flipped) continue;
                ASSERT_EQ(FlipByStoredRows(vertical, then, FlipDirection::LeftToRight, {blockBytes}),
                          WayOutcome::Flipped);
                ASSERT_TRUE(ReadFileBytes(both) == ReadFileBytes(then))
                    << shape.bitCount << " bits, " << length << " of " << file.size() << " bytes, block " << blockBytes;
            }
        }
    }
}

// A picture whose file claims far more rows than it holds is flipped with white rows, not refused.
TEST(RandomFilesBothWays, AFileHoldingOnlyItsHeadersWritesWhiteRows) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const std::uint16_t bitCount : {1, 4, 8, 16, 24, 32}) {
        BmpFields fields;
        fields.bitCount = bitCount;
        fields.width = 301;
        fields.height = 97;
        Bytes headersOnly = BuildBmp(fields, Bytes(4, 0x11));
        headersOnly.resize(54);
        WriteFileBytes(input, headersOnly);
        for (const FlipDirection direction : kDirections) {
            EXPECT_TRUE(ExpectSameFlip(input, direction, folder, {64})) << bitCount << " bits";
            EXPECT_TRUE(ExpectSameFlip(input, direction, folder)) << bitCount << " bits";
        }
    }
}

// Files the stored way hands back, and those it answers itself without writing.
struct FallbackCase {
    const char* name;
    Bytes file;
    WayOutcome storedResult;
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

Bytes CompleteFile24() {
    BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    return BuildBmp(fields, Bytes(24, 0x40));
}

Bytes WithField16(Bytes file, std::size_t offset, std::uint16_t value) {
    file[offset] = static_cast<std::uint8_t>(value);
    file[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return file;
}

Bytes WithField32(Bytes file, std::size_t offset, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) file[offset++] = static_cast<std::uint8_t>(value >> shift);
    return file;
}

class StoredWayChoice : public testing::TestWithParam<FallbackCase> {};

TEST_P(StoredWayChoice, AnswersOrHandsBack) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    WriteFileBytes(input, GetParam().file);
    const BothWays both = FlipBothWays(input, FlipDirection::TopToBottom, folder);
    EXPECT_EQ(both.storedResult, GetParam().storedResult);
    if (both.storedResult != WayOutcome::Declined) {
        EXPECT_EQ(both.storedResult, both.gridResult);
        EXPECT_TRUE(both.storedBytes == both.gridBytes);
        ExpectSameInPlace(both, input, FlipDirection::TopToBottom);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StoredWayChoice,
    testing::Values(FallbackCase{"complete", CompleteFile24(), WayOutcome::Flipped},
                    FallbackCase{"lastRowCutShort", CutShort(CompleteFile24(), 54 + 23), WayOutcome::Flipped},
                    FallbackCase{"headersCutShort", CutShort(CompleteFile24(), 40), WayOutcome::InputRefused},
                    FallbackCase{"notBm", WithField16(CompleteFile24(), 0, 0x4142), WayOutcome::InputRefused},
                    FallbackCase{"depth2", WithField16(CompleteFile24(), 28, 2), WayOutcome::InputRefused},
                    FallbackCase{"infoHeaderOf12Bytes", WithField32(CompleteFile24(), 14, 12), WayOutcome::Flipped},
                    FallbackCase{"infoHeaderBeyondTheFile", WithField32(CompleteFile24(), 14, 0xFFFFFF00u),
                                 WayOutcome::Flipped},
                    FallbackCase{"offBitsInsideTheHeaders", WithField32(CompleteFile24(), 10, 20), WayOutcome::Flipped},
                    FallbackCase{"offBitsOf2GiB", WithField32(CompleteFile24(), 10, 0x80000000u), WayOutcome::Flipped}),
    [](const testing::TestParamInfo<FallbackCase>& testParam) { return std::string(testParam.param.name); });

// An output that cannot be written is answered by the stored way itself, before any row is read.
TEST(StoredWay, AnswersAnOutputItCannotWrite) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    WriteFileBytes(input, CompleteFile24());
    const std::string unwritable = folder.File("no/such/folder/out.bmp");
    EXPECT_EQ(FlipByStoredRows(input, unwritable, FlipDirection::TopToBottom), WayOutcome::OutputFailed);
    EXPECT_EQ(FlipByGrid(input, unwritable, FlipDirection::TopToBottom), WayOutcome::OutputFailed);
}

// A stream that is not a regular file goes through the grid, which finds the whole picture in it.
TEST(StoredWay, AStreamThatIsNotARegularFileIsFlippedThroughTheGrid) {
    const TempDir folder;
    const Bytes file = CompleteFile24();
    WriteFileBytes(folder.File("input.bmp"), file);
    ASSERT_EQ(FlipByGrid(folder.File("input.bmp"), folder.File("grid.bmp"), FlipDirection::TopToBottom),
              WayOutcome::Flipped);
    const std::string pipePath = folder.File("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    std::thread writer([&] {
        const int writeEnd = open(pipePath.c_str(), O_WRONLY);
        EXPECT_EQ(write(writeEnd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        close(writeEnd);
    });
    const corvane::FlipResult result =
        corvane::FlipFile(pipePath.c_str(), folder.File("out.bmp").c_str(), FlipDirection::TopToBottom);
    writer.join();
    EXPECT_TRUE(result) << result.reason;
    EXPECT_TRUE(ReadFileBytes(folder.File("out.bmp")) == ReadFileBytes(folder.File("grid.bmp")));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kLimitNotApplied = 1;

// A 1-bit picture of 20000 x 20000 is a 50 MB file but a 1.6 GB grid. Under an address-space limit
// of 512 MiB the grid way cannot load it; the stored way flips it in a few MiB.
TEST(StoredWay, FlipsAPictureTooLargeForTheGridInThisProcess) {
    if (kSanitized) GTEST_SKIP() << "sanitizer runtimes reserve more address space than the limit allows";
    const TempDir folder;
    const std::string input = folder.File("large.bmp");
    BmpFields fields;
    fields.bitCount = 1;
    fields.width = 20000;
    fields.height = 20000;
    fields.offBits = 62;
    WriteFileBytes(input, BuildBmp(fields, Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    const std::uintmax_t fileSize = 62 + 2500u * 20000u;
    std::filesystem::resize_file(input, fileSize);  // rows of zeros, without writing them

    const auto results = RunInChild(ChildSetup{}, [&] {
        const rlimit addressSpace{512u << 20, 512u << 20};
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0) return kChildSetupFailed;
        // User-mode emulators keep the limit for themselves and do not apply it to the program.
        if (std::unique_ptr<char[]> probe{new (std::nothrow) char[768u << 20]}) return kLimitNotApplied;
        const int stored = FlipPaths(input, folder.File("stored.bmp"), FlipVertical);
        const WayOutcome grid = FlipByGrid(input, folder.File("grid.bmp"), FlipDirection::TopToBottom);
        return stored * 1000 + static_cast<int>(grid);
    });
    ASSERT_TRUE(results.has_value());
    if (*results == kLimitNotApplied) GTEST_SKIP() << "this host does not apply an address-space limit";
    EXPECT_EQ(*results, FlipFinished * 1000 + static_cast<int>(WayOutcome::InputRefused));
    EXPECT_EQ(std::filesystem::file_size(folder.File("stored.bmp")), fileSize);
}

// A field of /proc/self/status in KiB ("VmHWM", the peak resident memory; "VmRSS", the present).
std::uint64_t StatusKiB(const std::string& field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    std::uint64_t value = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        const std::string text(line);
        if (text.starts_with(field + ":")) value = std::strtoull(text.c_str() + field.size() + 1, nullptr, 10);
    }
    std::fclose(status);
    return value;
}

enum BoundedFlipResult { kFlippedInBound = 0, kFlipFailed = 10, kPeakTooHigh = 11, kNoPeakKnown = 12 };

// Runs `flip` in a child and answers whether it succeeded with the process growing by less than
// 16 MiB at its peak.
int FlipWithinSixteenMiB(const std::function<bool()>& flip) {
    const auto result = RunInChild(ChildSetup{}, [&] {
        // Under a user-mode emulator the figures would be the emulator's own: it applies no
        // address-space limit to the program, which tells it.
        const rlimit addressSpace{512u << 20, 512u << 20};
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0) return kChildSetupFailed;
        if (std::unique_ptr<char[]> probe{new (std::nothrow) char[768u << 20]}) return static_cast<int>(kNoPeakKnown);
        const std::uint64_t before = StatusKiB("VmRSS");
        if (before == 0) return static_cast<int>(kNoPeakKnown);
        // The peak so far is forgotten: from here VmHWM counts from the present size.
        corvane::FileHandle clear(std::fopen("/proc/self/clear_refs", "w"));
        if (!clear || std::fputs("5", clear.get()) < 0 || std::fflush(clear.get()) != 0)
            return static_cast<int>(kNoPeakKnown);
        if (!flip()) return static_cast<int>(kFlipFailed);
        return static_cast<int>(StatusKiB("VmHWM") - before < 16 * 1024 ? kFlippedInBound : kPeakTooHigh);
    });
    return result.value_or(kFlipFailed);
}

// No flip holds a whole picture, nor a whole row that is longer than a block: each one, both ways at
// once too, grows the process by less than 16 MiB at its peak, on a picture of 50 MB (1.6 GB in the
// grid) and on one row of 40 MB.
TEST(StoredWay, FlipsInBoundedMemory) {
    if (kSanitized) GTEST_SKIP() << "sanitizer runtimes hold memory of their own for every allocation";
    const TempDir folder;
    struct Shape {
        std::uint16_t bitCount;
        std::int32_t width;
        std::int32_t height;
    };
    for (const Shape shape : {Shape{1, 20000, 20000}, Shape{32, 10000000, 1}}) {
        const std::string input = folder.File("large.bmp");
        BmpFields fields;
        fields.bitCount = shape.bitCount;
        fields.width = shape.width;
        fields.height = shape.height;
        const Bytes table = shape.bitCount == 1 ? Bytes{0, 0, 0, 0, 255, 255, 255, 0} : Bytes{};
        fields.offBits = static_cast<std::uint32_t>(54 + table.size());
        WriteFileBytes(input, BuildBmp(fields, table));
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(shape.width) * shape.bitCount + 31) / 32 * 4;
        const std::uintmax_t fileSize = fields.offBits + rowBytes * static_cast<std::uint64_t>(shape.height);
        std::filesystem::resize_file(input, fileSize);  // rows of zeros, without writing them
        const std::string output = folder.File("out.bmp");
        for (const FlipDirection direction : {FlipDirection::TopToBottom, FlipDirection::Both}) {
            for (const bool exact : {false, true}) {
                const std::string what = std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                                         (exact ? ", exact, " : ", stored, ") +
                                         std::to_string(static_cast<int>(direction));
                const int result = FlipWithinSixteenMiB([&] {
                    return exact ? static_cast<bool>(corvane::FlipFileExactly(input.c_str(), output.c_str(), direction))
                                 : static_cast<bool>(corvane::FlipFile(input.c_str(), output.c_str(), direction));
                });
                if (result == kNoPeakKnown) GTEST_SKIP() << "this host does not report the peak resident memory";
                EXPECT_EQ(result, kFlippedInBound) << what;
                EXPECT_EQ(std::filesystem::file_size(output), fileSize) << what;
                std::filesystem::remove(output);
            }
        }
    }
}

// A writable file in a folder that takes no temporary file is written directly; the input itself,
// which is still read while the output is written, from a copy of it in the system's temporary
// folder.
TEST(StoredWay, WritesDirectlyWhereNoTemporaryFileCanBeMade) {
    const TempDir folder;
    std::mt19937 random(99);
    const std::string input = folder.File("input.bmp");
    WriteFileBytes(input, RandomBmpFile(random, BmpShape{32, 9, 7}));
    std::filesystem::create_directory(folder.File("sealed"));
    const std::string target = folder.File("sealed/target.bmp");
    const std::string link = folder.File("sealed/link.bmp");
    std::filesystem::create_symlink(target, link);
    for (const std::uint64_t blockBytes : {std::uint64_t{5}, std::uint64_t{40}, corvane::kStoredFlipBlockBytes}) {
        for (const FlipDirection direction : kDirections) {
            const BothWays both = FlipBothWays(input, direction, folder);
            ASSERT_EQ(chmod(folder.File("sealed").c_str(), 0755), 0);
            WriteFileBytes(target, Bytes(5000, 0xAB));  // longer than the output, which replaces all of it
            ASSERT_EQ(chmod(target.c_str(), 0666), 0);
            std::filesystem::copy_file(input, folder.File("sealed/self.bmp"),
                                       std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(chmod(folder.File("sealed/self.bmp").c_str(), 0666), 0);
            ASSERT_EQ(chmod(folder.File("sealed").c_str(), 0555), 0);
            const std::optional<int> results = RunInChild(ChildSetup::WithoutPrivileges(), [&] {
                const auto flip = [&](const std::string& from, const std::string& to) {
                    return static_cast<int>(FlipByStoredRows(from, to, direction, {blockBytes}));
                };
                const std::string self = folder.File("sealed/self.bmp");
                return flip(input, link) * 10 + flip(self, self);
            });
            ASSERT_TRUE(results.has_value());
            if (*results == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
            EXPECT_EQ(*results, static_cast<int>(WayOutcome::Flipped) * 11)
                << "block " << blockBytes << ", direction " << direction;
            EXPECT_TRUE(ReadFileBytes(target) == both.gridBytes)
                << "block " << blockBytes << ", direction " << direction;
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_TRUE(ReadFileBytes(folder.File("sealed/self.bmp")) == both.gridBytes)
                << "block " << blockBytes << ", direction " << direction;
        }
    }
    ASSERT_EQ(chmod(folder.File("sealed").c_str(), 0755), 0);
}

// A file that becomes shorter while it is flipped fails the flip. Bytes that already went into a
// pipe cannot be taken back: that is a failed save, not an input that could not be read.
TEST(StoredWay, AnInputShrinkingAfterBytesWentIntoAPipeFailsTheSave) {
    const TempDir folder;
    std::mt19937 random(8);
    const std::string input = folder.File("input.bmp");
    const Bytes picture = RandomBmpFile(random, BmpShape{24, 512, 1400});
    const corvane::StoredFlipOptions smallBlocks{4096};
    WriteFileBytes(input, picture);
    const auto shrinkInputOnFirstBytes = [&](int readEnd) {
        Bytes received;
        std::uint8_t chunk[65536];
        for (ssize_t got; (got = read(readEnd, chunk, sizeof chunk)) > 0;) {
            if (received.empty()) {
                EXPECT_EQ(truncate(input.c_str(), 60), 0);
            }
            received.insert(received.end(), chunk, chunk + got);
        }
        return received;
    };
    const std::string pipePath = folder.File("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    Bytes received;
    std::thread reader([&] {
        const int readEnd = open(pipePath.c_str(), O_RDONLY);
        received = shrinkInputOnFirstBytes(readEnd);
        close(readEnd);
    });
    const WayOutcome result = FlipByStoredRows(input, pipePath, FlipDirection::TopToBottom, smallBlocks);
    // Should the flip not have opened the pipe, the reader still meets its end.
    if (const int writeEnd = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK); writeEnd >= 0) close(writeEnd);
    reader.join();
    EXPECT_EQ(result, WayOutcome::OutputFailed);
    EXPECT_FALSE(received.empty());
}

}  // namespace CORVANE_TEST_FILE
