// Several threads flip different files at once through BMPFlip while another thread keeps changing
// the library-wide settings (the pixel limit, the warnings switch and the warning handler) and one
// more raises warnings: every output equals the one a lone call writes. Built with ThreadSanitizer
// (tests/run_tsan.sh) these tests also show that no data is shared without synchronisation.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <corvane/bmp_image.h>
#include <corvane/pixel_limit.h>
#include <corvane/rescale.h>
#include <corvane/warnings.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "corpus_manifest.h"
#include "flip_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr int kFlippingThreads = 4;
constexpr int kRounds = 3;

struct FlipJob {
    std::string input;
    int direction;
    Bytes expected;  // what a lone call writes
};

// One loadable corpus file of each depth, flipped both ways by lone calls.
std::vector<FlipJob> SerialFlipsOfTheCorpus(const TempDir& folder) {
    std::vector<FlipJob> jobs;
    std::set<int> depthsTaken;
    for (const CorpusEntry& entry : ReadCorpusManifest()) {
        if (!entry.loads || !depthsTaken.insert(entry.bitDepth).second) continue;
        for (int direction : {FlipVertical, FlipHorizontal}) {
            const std::string output = folder.File("serial.bmp");
            EXPECT_EQ(FlipPaths(entry.Path(), output, direction), FlipFinished) << entry.file;
            jobs.push_back({entry.Path(), direction, ReadFileBytes(output)});
        }
    }
    return jobs;
}

std::atomic<int> warningsReceived{0};

void CountWarning(const char*) { warningsReceived.fetch_add(1); }

// Changes every library-wide setting back and forth until told to stop, never to a value that
// changes what a flip of the corpus writes.
void ChangeSettingsUntil(const std::atomic<bool>& stop) {
    while (!stop.load()) {
        corvane::SetPixelLimit(std::uint64_t{1} << 20);
        corvane::WarningsOff();
        corvane::SetWarningHandler(nullptr);
        std::this_thread::yield();
        corvane::SetPixelLimit(0);
        corvane::WarningsOn();
        corvane::SetWarningHandler(CountWarning);
        std::this_thread::yield();
    }
}

// Asks its own image for an unknown rescale mode, which reads the switch and, while it is on,
// hands a warning to the handler; answers how many times it asked.
int RaiseWarningsUntil(const std::atomic<bool>& stop) {
    corvane::BmpImage image;
    int requests = 0;
    while (!stop.load()) {
        EXPECT_FALSE(corvane::Rescale(image, 'x', 10));
        ++requests;
    }
    return requests;
}

TEST(Concurrency, ThreadsFlippingDifferentFilesWriteWhatLoneCallsWrite) {
    TempDir folder;
    const std::vector<FlipJob> jobs = SerialFlipsOfTheCorpus(folder);
    ASSERT_FALSE(jobs.empty());

    std::atomic<bool> stop{false};
    std::thread settings(ChangeSettingsUntil, std::cref(stop));
    int warningRequests = 0;
    std::thread warner([&] { warningRequests = RaiseWarningsUntil(stop); });
    std::vector<std::vector<std::string>> mismatches(kFlippingThreads);
    std::vector<std::thread> flippers;
    for (int thread = 0; thread < kFlippingThreads; ++thread) {
        flippers.emplace_back([&, thread] {
            const std::string output = folder.File("thread" + std::to_string(thread) + ".bmp");
            for (int round = 0; round < kRounds; ++round) {
                // Each thread starts at a different job, so different files are flipped at once.
                for (std::size_t step = 0; step < jobs.size(); ++step) {
                    const FlipJob& job =
                        jobs[(step + static_cast<std::size_t>(thread) * jobs.size() / kFlippingThreads) % jobs.size()];
                    const int result = FlipPaths(job.input, output, job.direction);
                    if (result != FlipFinished || ReadFileBytes(output) != job.expected) {
                        mismatches[static_cast<std::size_t>(thread)].push_back(job.input + " direction " +
                                                                               std::to_string(job.direction));
                    }
                }
            }
        });
    }
    for (std::thread& flipper : flippers) flipper.join();
    stop.store(true);
    settings.join();
    warner.join();
    corvane::SetWarningHandler(nullptr);
    corvane::WarningsOn();
    EXPECT_LE(warningsReceived.load(), warningRequests);

    for (int thread = 0; thread < kFlippingThreads; ++thread) {
        EXPECT_TRUE(mismatches[static_cast<std::size_t>(thread)].empty())
            << "thread " << thread << " first differed on " << mismatches[static_cast<std::size_t>(thread)].front();
    }
}

std::atomic<int> reportsWhileToggling{0};

void CountReportWhileToggling(const char*) { reportsWhileToggling.fetch_add(1); }

// The switch and the handler change on one thread while another raises warnings through them.
TEST(Concurrency, WarningSwitchAndHandlerMayBeUsedFromSeveralThreads) {
    constexpr int kRequests = 200;
    std::thread toggler([] {
        for (int round = 0; round < kRequests; ++round) {
            corvane::WarningsOff();
            corvane::SetWarningHandler(CountReportWhileToggling);
            corvane::WarningsOn();
            corvane::SetWarningHandler(nullptr);
        }
    });
    std::thread reporter([] {
        for (int round = 0; round < kRequests; ++round) {
            corvane::BmpImage image;
            EXPECT_FALSE(corvane::Rescale(image, '#', 1));
        }
    });
    toggler.join();
    reporter.join();
    corvane::SetWarningHandler(nullptr);
    corvane::WarningsOn();
    EXPECT_LE(reportsWhileToggling.load(), kRequests);
}

}  // namespace CORVANE_TEST_FILE
