/*
 * Draws a batch's progress line on standard error in place and prints failure lines above it.
 * Worker threads share the counters through FileDone, so every member takes the mutex and Draw and
 * Erase are called only under it. Redraws are limited to one per interval, except after a failure
 * line, which forces an immediate redraw. Finish does not clear the line: it draws the final
 * counts and ends the line with a newline.
 */
#include "progress_display.h"

#include <cstdio>

namespace {

// At most ten redraws a second: a terminal kept busy redrawing would slow the flips.
constexpr std::chrono::milliseconds kRedrawInterval{100};

constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// The progress line's text.
std::string DescribeProgress(std::size_t filesDone, std::size_t totalFiles, double seconds, std::uint64_t bytesDone) {
    // Zero seconds gives rates of 0 instead of a division by zero.
    const double perSecond = seconds > 0 ? 1.0 / seconds : 0.0;
    // snprintf cuts a longer line to 159 characters.
    char line[160];
    std::snprintf(line, sizeof line, "bmpflip: %llu of %llu files, %.1f s, %.1f files/s, %.1f MiB/s",
                  static_cast<unsigned long long>(filesDone), static_cast<unsigned long long>(totalFiles), seconds,
                  static_cast<double>(filesDone) * perSecond,
                  static_cast<double>(bytesDone) / kBytesPerMiB * perSecond);
    return line;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::size_t total, bool show) : totalFiles(total), shown(show) {
    const std::lock_guard lock(mutex);
    if (shown) Draw();
}

void ProgressDisplay::FileDone(std::uint64_t bytes, const std::string& failureMessage) {
    const std::lock_guard lock(mutex);
    ++filesDone;
    bytesDone += bytes;
    if (!failureMessage.empty()) {
        Erase();
        std::fputs(failureMessage.c_str(), stderr);
    }
    const bool due = Clock::now() - lastDrawn >= kRedrawInterval;
    // A failure line erased the progress line, so it is redrawn at once beneath it, even inside
    // the interval.
    if (shown && (due || !failureMessage.empty())) Draw();
}

void ProgressDisplay::Finish() {
    const std::lock_guard lock(mutex);
    if (!shown) return;
    Draw();
    std::fputc('\n', stderr);
    // With the width reset, a later Erase cannot blank the finished line.
    drawnWidth = 0;
}

void ProgressDisplay::Draw() {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::string line = DescribeProgress(filesDone, totalFiles, seconds, bytesDone);
    const std::size_t width = line.size();
    // Spaces are added only when the new line is shorter than the last one drawn.
    if (width < drawnWidth) line.append(drawnWidth - width, ' ');  // covers what a longer line left
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    drawnWidth = width;
    lastDrawn = Clock::now();
}

void ProgressDisplay::Erase() {
    if (drawnWidth == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(drawnWidth, ' ').c_str());
    drawnWidth = 0;
}
