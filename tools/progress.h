#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// What a batch shows on standard error: a line for each failed file and, when `shown`, one progress
// line redrawn in place ("bmpflip: 3 of 10 files, 1.2 s, 2.5 files/s, 4.0 MiB/s"), fitted to the
// terminal's width, at most ten times a second, and cleared at the end. Failure and warning lines
// never break into each other or into the progress line.
class ProgressDisplay {
public:
    ProgressDisplay(std::size_t totalFiles, bool shown);

    // One more file done; `message` is its line for standard error (why it failed, or a warning),
    // empty when there is nothing to say.
    void FileDone(std::uint64_t bytes, const std::string& message);
    // Clears the progress line.
    void Finish();
    // Clears the progress line and ends with `line`: the batch is cut off.
    void Abandon(const std::string& line);

private:
    using Clock = std::chrono::steady_clock;

    void Draw();
    void Erase();

    const std::size_t totalFiles;
    const bool shown;
    const Clock::time_point started = Clock::now();
    std::mutex mutex;
    std::size_t filesDone = 0;
    std::uint64_t bytesDone = 0;
    Clock::time_point lastDrawn;
    std::size_t drawnWidth = 0;
};
