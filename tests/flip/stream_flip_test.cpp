// The flips of a file held in a stream against the flips of the same bytes as a file: the same result
// and the same bytes, over files of every layout, cut short or whole, and failing reads and writes.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>

#include "failing_stream.h"
#include "file_handle.h"
#include "layout_files.h"
#include "memory_stream.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::FlipDirection;
using corvane::FlipOptions;
using corvane::FlipOutcome;
using corvane::FlipResult;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// LayoutFile passes true to DrawLayoutSpec for odd seeds, so seeds 0 to 3 draw each kind twice
// with false and twice with true.
constexpr int kSeedsPerLayout = 4;
// Each layout and seed is flipped in every one of these four directions by both entry points of a
// pair.
const FlipDirection kStreamDirections[] = {FlipDirection::TopToBottom, FlipDirection::LeftToRight, FlipDirection::Both,
                                           FlipDirection::Unmirrored};

using FileFlip = std::function<FlipResult(const char*, const char*, FlipDirection, const FlipOptions&)>;
using StreamFlip = std::function<FlipResult(std::FILE*, std::uint64_t, std::FILE*, FlipDirection, const FlipOptions&)>;

// Puts a path-based flip beside its stream-based counterpart, so one check drives the same
// algorithm through both; name only labels the trace.
struct FlipPair {
    const char* name;
    FileFlip file;
    StreamFlip stream;
};

const FlipPair kFlips[] = {
    {"exact", corvane::FlipFileExactly, corvane::FlipStreamExactly},
    {"resave", corvane::FlipFile, corvane::FlipStream},
};

// The result of one flip and the bytes it wrote. FlipAsFile leaves bytes empty when the flip
// fails.
struct Written {
    FlipResult result;
    Bytes bytes;
};

// open_memstream allocates its block with malloc, so it must be released with free rather than
// delete.
struct FreeBlock {
    void operator()(char* block) const { std::free(block); }
};

// The stream flip of `input` into a growing memory block.
Written FlipInMemory(const StreamFlip& flip, const Bytes& input, FlipDirection direction, const FlipOptions& options) {
    // open_memstream writes the block address and its length through these two; they hold the
    // final output only once the stream is flushed or closed.
    char* rawBlock = nullptr;
    std::size_t blockSize = 0;
    Written written;
    {
        // The inner scope ends both handles before rawBlock and blockSize are read below.
        const corvane::FileHandle source = corvane::OpenMemoryForReading(input.data(), input.size());
        corvane::FileHandle target(open_memstream(&rawBlock, &blockSize));
        // EXPECT rather than ASSERT, because ASSERT_* can only be used in a function returning
        // void and this one returns Written.
        EXPECT_TRUE(source && target);
        written.result = flip(source.get(), input.size(), target.get(), direction, options);
    }
    // Takes ownership only after the scope above, so the block is freed on return once its bytes
    // have been copied into written.
    const std::unique_ptr<char, FreeBlock> block(rawBlock);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.get());
    written.bytes.assign(bytes, bytes + blockSize);
    return written;
}

// The file flip of `input` written to a file.
Written FlipAsFile(const FileFlip& flip, const Bytes& input, FlipDirection direction, const FlipOptions& options) {
    // Each call gets a fresh folder, so an out.bmp from an earlier case can never be read as this
    // case's output.
    TempDir folder;
    WriteFileBytes(folder.File("in.bmp"), input);
    Written written;
    written.result = flip(folder.File("in.bmp").c_str(), folder.File("out.bmp").c_str(), direction, options);
    // A failed flip leaves bytes empty rather than reading whatever out.bmp holds.
    if (written.result) written.bytes = ReadFileBytes(folder.File("out.bmp"));
    return written;
}

// Runs both entry points of a pair on the same input, requires equal outcome, reason and
// missing-row count, and compares the written bytes only when the file flip succeeded.
void ExpectSameFlip(const FlipPair& flips, const Bytes& input, FlipDirection direction, const FlipOptions& options,
                    const std::string& label) {
    SCOPED_TRACE(std::string(flips.name) + ", " + label + ", direction " + std::to_string(static_cast<int>(direction)));
    const Written fromFile = FlipAsFile(flips.file, input, direction, options);
    const Written fromStream = FlipInMemory(flips.stream, input, direction, options);
    EXPECT_EQ(fromStream.result.outcome, fromFile.result.outcome);
    EXPECT_EQ(fromStream.result.reason, fromFile.result.reason);
    EXPECT_EQ(fromStream.result.missingRows, fromFile.result.missingRows);
    // Failed flips are compared by their results alone, since FlipAsFile has no bytes to offer
    // then.
    if (fromFile.result) {
        EXPECT_EQ(fromStream.bytes, fromFile.bytes);
    }
}

// Gives a repeatable input for each kind and seed. For example, seed 2 with a kind name of 5
// characters seeds the generator with 2 × 104729 + 5 = 209463, and the same generator then draws
// the file's contents.
Bytes LayoutFile(const LayoutKind& kind, int seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed) * 104729u + static_cast<std::uint32_t>(kind.name.size()));
    return WriteLayoutFile(DrawLayoutSpec(kind, seed % 2 == 1, random), random);
}

// Runs every pair over every layout kind, with 4 seeds and 4 directions for each kind.
TEST(StreamFlip, WritesTheBytesOfTheFileFlipForEveryLayout) {
    for (const FlipPair& flips : kFlips)
        for (const LayoutKind& kind : AllLayoutKinds())
            for (int seed = 0; seed < kSeedsPerLayout; ++seed)
                for (const FlipDirection direction : kStreamDirections)
                    ExpectSameFlip(flips, LayoutFile(kind, seed), direction, {},
                                   kind.name + " seed " + std::to_string(seed));
}

// Cut inside the headers, before the pixels, inside the first row and halfway: refused as cut short,
// or flipped with the missing rows filled in, as the file flip does.
TEST(StreamFlip, TakesOrRefusesAFileCutShortAsTheFileFlipDoes) {
    for (const FlipPair& flips : kFlips)
        for (const LayoutKind& kind : AllLayoutKinds()) {
            const Bytes whole = LayoutFile(kind, 2);
            // Bytes 10 to 13 of the BMP file header hold bfOffBits, the offset where pixel rows
            // begin.
            const std::uint32_t pixelOffset = LittleEndian32At(whole, 10);
            // For a file whose pixels start at 54 and which is 1254 bytes long, the cuts are 30,
            // 54, 57 and (54 + 1254) / 2 = 654 bytes.
            for (const std::size_t length : {std::size_t{30}, std::size_t{pixelOffset}, std::size_t{pixelOffset} + 3,
                                             (pixelOffset + whole.size()) / 2}) {
                const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
                // Each cut is run once filling the missing rows and once refusing it, and both
                // entry points must agree in either mode.
                for (const bool refuseCutShort : {false, true}) {
                    FlipOptions options;
                    options.refuseCutShort = refuseCutShort;
                    ExpectSameFlip(
                        flips, cut, FlipDirection::LeftToRight, options,
                        kind.name + " cut to " + std::to_string(length) + (refuseCutShort ? ", refused" : ", filled"));
                }
            }
        }
}

// Every write to /dev/full fails with ENOSPC, so the stream flip must report OutputFailed and
// carry that errno in systemError.
TEST(StreamFlip, AWriteThatFailsFailsTheOutputWithTheSystemsError) {
    const Bytes input = LayoutFile(UncompressedLayoutKinds().front(), 0);
    for (const FlipPair& flips : kFlips) {
        SCOPED_TRACE(flips.name);
        const corvane::FileHandle source = corvane::OpenMemoryForReading(input.data(), input.size());
        const corvane::FileHandle full(std::fopen("/dev/full", "wb"));
        ASSERT_TRUE(source && full);
        const FlipResult result = flips.stream(source.get(), input.size(), full.get(), FlipDirection::TopToBottom, {});
        EXPECT_EQ(result.outcome, FlipOutcome::OutputFailed);
        EXPECT_EQ(result.systemError, ENOSPC);
    }
}

TEST(StreamFlip, AReadThatFailsRefusesTheInputWithTheSystemsError) {
    const Bytes input = LayoutFile(UncompressedLayoutKinds().front(), 0);
    for (const FlipPair& flips : kFlips)
        for (const std::size_t offset : {std::size_t{0}, std::size_t{LittleEndian32At(input, 10)} + 1}) {
            SCOPED_TRACE(std::string(flips.name) + ", read fails at byte " + std::to_string(offset));
            ReadFault fault;
            fault.offset = offset;
            fault.error = EIO;
            fault.seekable = true;
            const corvane::FileHandle source(OpenFailingStream(input, fault));
            char* rawBlock = nullptr;
            std::size_t blockSize = 0;
            corvane::FileHandle target(open_memstream(&rawBlock, &blockSize));
            ASSERT_TRUE(source && target);
            const FlipResult result =
                flips.stream(source.get(), input.size(), target.get(), FlipDirection::TopToBottom, {});
            // Closing target first finalizes rawBlock so it can be freed; what was written is not
            // examined here.
            target.reset();
            std::free(rawBlock);
            EXPECT_EQ(result.outcome, FlipOutcome::InputRefused);
            EXPECT_EQ(result.systemError, EIO);
            // The reason carries the system's message text for EIO.
            EXPECT_EQ(result.reason, "Input/output error");
        }
}

}  // namespace CORVANE_TEST_FILE
