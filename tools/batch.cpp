/*
 * Flips many files at once. PlanBatch walks the inputs in order and attaches a refusal to any
 * input whose name is unusable, whose output lands on itself, or that reads or writes a file
 * another input already claimed. FlipBatch then hands the planned entries to worker threads
 * through a shared counter, keeps the highest failure status atomically, and counts written files
 * so a stop by signal can report them.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <corvane/ending_signals.h>

#include "host_io.h"
#include "jobs.h"
#include "progress.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// One spelling for every way of naming a file ("a.bmp", "./a.bmp", a link to it).
std::filesystem::path Identity(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(HostPath(path), error);
    // A path that cannot be made canonical is compared as given, so such names match only when
    // spelled alike.
    return error ? HostPath(path) : canonical;
}

// The file itself, whatever names it: its device and inode (links followed). None where it cannot
// be told (a file that does not exist; Windows, where the path's identity above must do).
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return std::nullopt;
#else
    struct stat status {};
    if (stat(HostPath(path).c_str(), &status) != 0) return std::nullopt;
    // Two names for one file, links included, give the same pair even when their spellings differ.
    return std::make_pair(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino));
#endif
}

// Runs `work` on `threads` threads at once, the calling thread among them, and returns when all
// are done. When the system grants fewer threads, the work runs on those it granted.
void RunOnThreads(unsigned threads, const std::function<void()>& work) {
    std::vector<std::jthread> helpers;
    try {
        // Threads are made until the system refuses; the catches keep those already started, and
        // the calling thread runs work either way, even when threads is 0. The jthreads join as
        // the vector is destroyed, which makes the return wait for them.
        helpers.reserve(threads > 1 ? threads - 1 : 0);
        for (unsigned helper = 1; helper < threads; ++helper) helpers.emplace_back(work);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {}
    work();
}

FlipOutcome Carry(const PlannedFlip& planned) {
    // A planned refusal is passed on with no bytes counted and without calling the flip.
    if (planned.refusal) return {planned.refusal, 0, ""};
    try {
        return FlipOneFile(planned.request);
    } catch (const std::exception&) {
        return {ReportFailure(Failure::CannotRead, QuoteName(planned.request.inputPath)), 0, ""};
    }
}

void RaiseTo(std::atomic<int>& highest, int value) {
    int seen = highest.load();
    // compare_exchange_weak reloads seen on failure, so the loop retries only while value is still
    // higher; raises to 3 and 1 in either order leave 3.
    while (value > seen && !highest.compare_exchange_weak(seen, value)) {}
}

}  // namespace

std::vector<PlannedFlip> PlanBatch(const std::vector<std::string>& inputPaths, const std::string& outputFolder,
                                   const FlipRequest& settings) {
    std::vector<PlannedFlip> plan;
    plan.reserve(inputPaths.size());
    std::map<std::filesystem::path, std::filesystem::path> inputOfOutput;  // the first input to write each output
    std::set<std::pair<std::uint64_t, std::uint64_t>> inputFiles;          // the files named so far
    for (const std::string& input : inputPaths) {
        const bool inPlace = outputFolder.empty();
        const std::string output = inPlace ? input : PathInFolder(outputFolder, FileName(input));
        FlipRequest request = settings;
        request.inputPath = input;
        request.outputPath = output;
        PlannedFlip planned{std::move(request), std::nullopt};
        if (const auto unusable = UnusableNameReason(input)) {
            planned.refusal = ReportFailure(Failure::CannotRead, QuoteName(input), *unusable);
            plan.push_back(std::move(planned));
            continue;
        }
        // Each input past the name check claims its output here, even one refused below; the map
        // keeps the first claimant. In place, output and input are the same name, so two names for
        // one file meet here.
        const auto [earlier, first] = inputOfOutput.emplace(Identity(output), Identity(input));
        const auto file = FileIdentity(input);
        // insert answers false when this device and inode were named by an earlier input.
        const bool fileNamedBefore = file && !inputFiles.insert(*file).second;
        if (!inPlace && SameFile(input, output)) {
            planned.refusal = ReportFailure(Failure::InputInOutputFolder, QuoteName(input));
        } else if (fileNamedBefore || (!first && earlier->second == Identity(input))) {
            planned.refusal = ReportFailure(Failure::NamedTwice, QuoteName(input));
        } else if (!first) {
            planned.refusal = ReportFailure(Failure::WrittenTwice, QuoteName(output));
        }
        plan.push_back(std::move(planned));
    }
    return plan;
}

int FlipBatch(const BatchRequest& request) {
    std::atomic<std::uint64_t> written{0};
    FlipRequest settings{"", "", request.direction, request.options, request.resave, request.manners};
    // Every request copied from settings points at this one counter, so the stop summary sees
    // writes from all threads.
    settings.writtenCount = &written;
    const std::vector<PlannedFlip> plan = PlanBatch(request.inputPaths, request.outputFolder, settings);
    ProgressDisplay progress(plan.size(), plan.size() > 1 && StandardErrorIsTerminal());
    const corvane::LastWords summary([&](const char* signalName) {
        progress.Abandon(StoppedSummary(signalName, static_cast<std::size_t>(written.load()), plan.size()));
    });
    std::atomic<std::size_t> nextFile{0};
    std::atomic<int> highestStatus{kExitWritten};
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(request.jobs, plan.size())), [&] {
        // Each increment hands out a distinct index, and a thread stops at the first index past
        // the end.
        for (std::size_t index = nextFile++; index < plan.size(); index = nextFile++) {
            const FlipOutcome outcome = Carry(plan[index]);
            if (outcome.failure) RaiseTo(highestStatus, outcome.failure->exitStatus);
            progress.FileDone(outcome.inputBytes, outcome.failure ? outcome.failure->message : outcome.notes);
        }
    });
    progress.Finish();
    return highestStatus.load();
}
