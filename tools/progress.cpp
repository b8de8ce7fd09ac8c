#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host_io.h"
#include "messages.h"

namespace {

// At most ten redraws a second: a terminal kept busy redrawing would slow the flips.
constexpr std::chrono::milliseconds kRedrawInterval{100};

// The parts that fit in `columns` - 1 columns (a character in the last column would make some
// terminals wrap), whole parts dropped from the end first, then the first part cut.
std::string FitToWidth(const std::vector<std::string>& parts, std::size_t columns) {
    const std::size_t room = columns > 1 ? columns - 1 : 0;
    std::string line = parts.front();
    for (std::size_t index = 1; index < parts.size(); ++index) {
        if (line.size() + 2 + parts[index].size() > room) break;
        line += ", " + parts[index];
    }
    if (line.size() > room) line.resize(room);
    return line;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::size_t total, bool show) : totalFiles(total), shown(show) {
    const std::lock_guard lock(mutex);
    if (shown) Draw();
}

void ProgressDisplay::FileDone(std::uint64_t bytes, const std::string& message) {
    const std::lock_guard lock(mutex);
    ++filesDone;
    bytesDone += bytes;
    if (!message.empty()) {
        Erase();
        std::fputs(message.c_str(), stderr);
    }
    if (shown && Clock::now() - lastDrawn >= kRedrawInterval) Draw();
}

void ProgressDisplay::Finish() {
    const std::lock_guard lock(mutex);
    Erase();
    std::fflush(stderr);
}

void ProgressDisplay::Abandon(const std::string& line) {
    const std::lock_guard lock(mutex);
    Erase();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressDisplay::Draw() {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const std::size_t columns = TerminalWidth();
    std::string line = FitToWidth(ProgressParts(filesDone, totalFiles, seconds, bytesDone), columns);
    const std::size_t width = line.size();
    // Covers what a longer line left, within the terminal's width (it may have been narrowed).
    const std::size_t cover = std::min(drawnWidth, columns > 1 ? columns - 1 : 0);
    if (width < cover) line.append(cover - width, ' ');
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
