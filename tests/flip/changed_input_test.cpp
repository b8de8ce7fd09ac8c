// A file that changes while it is flipped may give rows of two versions of it: the flip refuses it
// and writes nothing, except where bytes already went to an output written directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <corvane/flip.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "flip_helpers.h"
#include "random_bmp.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "way_runner.h"

using corvane::FlipDirection;
using corvane::WayOutcome;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

Bytes Picture(std::uint32_t seed, BmpShape shape = BmpShape{24, 61, 47}) {
    std::mt19937 random(seed);
    return RandomBmpFile(random, shape);
}

// A file's times move on with the system's clock tick (up to 10 ms): a change made within the tick
// of the file's last change would leave the same times.
void LetTheClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

void OverwriteAt(const std::string& path, off_t offset, std::size_t count) {
    const int descriptor = open(path.c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    const Bytes other(count, 0x5A);
    EXPECT_EQ(pwrite(descriptor, other.data(), other.size(), offset), static_cast<ssize_t>(count));
    close(descriptor);
}

off_t Middle(const std::string& path) { return static_cast<off_t>(std::filesystem::file_size(path) / 2); }

// The ways of changing a file that the flip must notice.
struct Change {
    const char* name;
    std::function<void(const std::string&)> apply;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

const Change kChanges[] = {
    {"rowsRewritten", [](const std::string& path) { OverwriteAt(path, Middle(path), 64); }},
    {"grown",
     [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) + 4096); }},
    {"cutShort", [](const std::string& path) { std::filesystem::resize_file(path, 54 + 200); }},
    {"replacedUnderItsName",
     [](const std::string& path) {
         WriteFileBytes(path + ".new", Picture(7));
         std::filesystem::rename(path + ".new", path);
     }},
    // Only the time of the last change of status tells this one.
    {"rewrittenWithItsModificationTimePutBack",
     [](const std::string& path) {
         struct stat before {};
         ASSERT_EQ(stat(path.c_str(), &before), 0);
         OverwriteAt(path, Middle(path), 64);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
     }},
};

// Each way, given the input changed between its opening and the way's start.
struct Way {
    const char* name;
    // Flips `input` (its output beside it) and answers the result.
    std::function<WayOutcome(const std::string& input, const std::string& output, const AfterOpen&)> run;
    bool inPlace;
};

const Way kWays[] = {
    {"grid",
     [](const std::string& input, const std::string& output, const AfterOpen& change) {
         return FlipByGrid(input, output, FlipDirection::LeftToRight, change);
     },
     false},
    {"stored",
     [](const std::string& input, const std::string& output, const AfterOpen& change) {
         return FlipByStoredRows(input, output, FlipDirection::LeftToRight, {}, change);
     },
     false},
    {"storedInPiecesTopToBottom",
     [](const std::string& input, const std::string& output, const AfterOpen& change) {
         return FlipByStoredRows(input, output, FlipDirection::TopToBottom, {7}, change);
     },
     false},
    {"storedInPlaceFromACopy",
     [](const std::string& input, const std::string&, const AfterOpen& change) {
         return FlipInPlaceByStoredRows(input, FlipDirection::LeftToRight, {}, change);
     },
     true},
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class ChangedInput : public testing::TestWithParam<std::tuple<Way, Change>> {};

TEST_P(ChangedInput, IsRefusedAndNothingIsWritten) {
    const Way& way = std::get<0>(GetParam());
    const Change& change = std::get<1>(GetParam());
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    const std::string output = folder.File("output.bmp");
    WriteFileBytes(input, Picture(3));
    LetTheClockTick();
    Bytes changed;
    const WayOutcome result = way.run(input, output, [&] {
        change.apply(input);
        changed = ReadFileBytes(input);
    });
    EXPECT_EQ(result, WayOutcome::InputChanged);
    EXPECT_FALSE(std::filesystem::exists(output));
    // Written in place, the file keeps what the change left.
    if (way.inPlace) {
        EXPECT_TRUE(ReadFileBytes(input) == changed);
    }
    EXPECT_EQ(folder.ListEntries(), "input.bmp");
}

INSTANTIATE_TEST_SUITE_P(EveryWay, ChangedInput,
                         testing::Combine(testing::ValuesIn(kWays), testing::ValuesIn(kChanges)),
                         [](const testing::TestParamInfo<std::tuple<Way, Change>>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                         });

// The same file, unchanged, is flipped by every way: the watch alone refuses nothing.
TEST(UnchangedInput, IsFlippedByEveryWay) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    for (const Way& way : kWays) {
        WriteFileBytes(input, Picture(3));
        EXPECT_EQ(way.run(input, folder.File("output.bmp"), {}), WayOutcome::Flipped) << way.name;
        std::filesystem::remove(folder.File("output.bmp"));
    }
}

// A flip into a pipe whose reader rewrites the middle of the input as soon as the first bytes
// arrive. The flip notices once all rows were read; the bytes in the pipe cannot be taken back,
// so the save has failed (333).
TEST(ChangedInput, RewrittenWhileAPipeIsWrittenFailsTheSave) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    WriteFileBytes(input, Picture(11, BmpShape{24, 512, 1400}));
    LetTheClockTick();
    const std::string pipePath = folder.File("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    std::size_t received = 0;
    std::thread reader([&] {
        const int readEnd = open(pipePath.c_str(), O_RDONLY);
        std::uint8_t chunk[65536];
        for (ssize_t got; (got = read(readEnd, chunk, sizeof chunk)) > 0; received += static_cast<std::size_t>(got)) {
            if (received == 0) OverwriteAt(input, Middle(input), 8192);
        }
        close(readEnd);
    });
    const int result = FlipPaths(input, pipePath, FlipHorizontal);
    if (const int writeEnd = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK); writeEnd >= 0) close(writeEnd);
    reader.join();
    EXPECT_EQ(result, FlipSaveFailed);
    EXPECT_GT(received, 0u);
}

#if defined(__linux__)
// Rewrites the middle of a file on the first read of it that the system reports, and tells whether
// the file was read again after that, which shows the change came before the reader's last read.
class RewriteOnFirstRead {
public:
    explicit RewriteOnFirstRead(const std::string& watchedPath) : path(watchedPath) {
        events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (events >= 0) inotify_add_watch(events, path.c_str(), IN_ACCESS | IN_MODIFY);
        EXPECT_EQ(pipe(stopPipe), 0);
        watcher = std::thread([this] { Watch(); });
    }
    ~RewriteOnFirstRead() {
        Stop();
        close(stopPipe[0]);
        close(stopPipe[1]);
        if (events >= 0) close(events);
    }
    // Once the reader is done.
    bool ReadAgainAfterTheChange() {
        Stop();
        return readAfterChange;
    }

private:
    enum class Stage { FirstRead, OwnWrite, ReadAfterIt, Done };

    void Stop() {
        if (!watcher.joinable()) return;
        EXPECT_EQ(write(stopPipe[1], "x", 1), 1);
        watcher.join();
    }
    void Watch() {
        pollfd waits[2] = {{events, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        while (stage != Stage::Done && poll(waits, 2, -1) > 0 && (waits[1].revents & POLLIN) == 0) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Advance(event->mask);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // The events still queued came before the reader was done.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; stage != Stage::Done && (length = read(events, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Advance(event->mask);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    void Advance(std::uint32_t mask) {
        if (stage == Stage::FirstRead && (mask & IN_ACCESS) != 0) {
            OverwriteAt(path, Middle(path), 8192);
            stage = Stage::OwnWrite;
        } else if (stage == Stage::OwnWrite && (mask & IN_MODIFY) != 0) {
            stage = Stage::ReadAfterIt;
        } else if (stage == Stage::ReadAfterIt && (mask & IN_ACCESS) != 0) {
            readAfterChange = true;
            stage = Stage::Done;
        }
    }

    std::string path;
    int events = -1;
    int stopPipe[2] = {-1, -1};
    Stage stage = Stage::FirstRead;
    bool readAfterChange = false;
    std::thread watcher;
};

// The input is rewritten while its rows are read into a file beside: the flip refuses it with the
// reason and leaves no output. The change lands between two reads of the flip in nearly every run;
// runs where the flip had read everything first are tried again.
TEST(ChangedInput, RewrittenWhileItsRowsAreReadIsRefusedWithItsReason) {
    const TempDir folder;
    const std::string input = folder.File("input.bmp");
    const std::string output = folder.File("output.bmp");
    const Bytes picture = Picture(13, BmpShape{24, 2000, 1000});
    int changedMidway = 0;
    for (int attempt = 0; attempt < 20 && changedMidway < 3; ++attempt) {
        std::filesystem::remove(output);
        WriteFileBytes(input, picture);
        LetTheClockTick();
        RewriteOnFirstRead rewrite(input);
        const corvane::FlipResult result = corvane::FlipFile(input.c_str(), output.c_str(), FlipDirection::LeftToRight);
        if (!rewrite.ReadAgainAfterTheChange()) continue;
        ++changedMidway;
        EXPECT_EQ(result.outcome, corvane::FlipOutcome::InputRefused);
        EXPECT_EQ(result.reason, "changed while it was read");
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(folder.ListEntries(), "input.bmp");
    }
    EXPECT_GT(changedMidway, 0) << "the change never came before the flip's last read";
}
#endif

#if defined(__linux__)
// An input flipped onto itself where no temporary file can be had beside it is read from a copy in
// the system's temporary folder, in bounded memory: the limit on pictures held whole does not apply.
// Where no copy can be made there either, the picture is held whole, under that limit.
TEST(InPlaceFlip, HoldsThePictureWholeOnlyWhereNoCopyCanBeMade) {
    const TempDir folder;
    const std::string input = folder.File("self.bmp");
    const Bytes picture = Picture(9);
    WriteFileBytes(input, picture);
    const NameThroughProc inPlace(input);
    ASSERT_EQ(FlipByGrid(input, folder.File("grid.bmp"), FlipDirection::TopToBottom), WayOutcome::Flipped);
    corvane::FlipOptions options;
    options.maxPixelsHeldWhole = 1;
    struct Case {
        const char* temporaryFolder;
        corvane::FlipOutcome outcome;
    };
    for (const Case c :
         {Case{"", corvane::FlipOutcome::Flipped}, Case{"/no/such/folder", corvane::FlipOutcome::InputRefused}}) {
        WriteFileBytes(input, picture);
        const std::optional<int> outcome = RunInChild(ChildSetup{}, [&] {
            if (*c.temporaryFolder != '\0') setenv("TMPDIR", c.temporaryFolder, 1);
            return static_cast<int>(
                corvane::FlipFile(input.c_str(), inPlace.Path().c_str(), FlipDirection::TopToBottom, options).outcome);
        });
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, static_cast<int>(c.outcome)) << "TMPDIR " << c.temporaryFolder;
        const Bytes expected =
            c.outcome == corvane::FlipOutcome::Flipped ? ReadFileBytes(folder.File("grid.bmp")) : picture;
        EXPECT_TRUE(ReadFileBytes(input) == expected) << "TMPDIR " << c.temporaryFolder;
    }
}
#endif

}  // namespace CORVANE_TEST_FILE
