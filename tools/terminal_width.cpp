/*
 * Finds the column width for standard error's terminal. It asks the terminal first, then the
 * COLUMNS variable, then falls back to 80, treating zero as unknown.
 */
#include "terminal_width.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kDefaultWidth = 80;

std::size_t WidthFromEnvironment() {
    const char* columns = std::getenv("COLUMNS");
    if (columns == nullptr) return 0;
    const std::string_view text(columns);
    std::size_t width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // COLUMNS counts only when it is all digits: "120" gives 120, while "120x", an empty value or
    // an overflowing one gives 0.
    return error == std::errc() && end == text.data() + text.size() ? width : 0;
}

std::size_t WidthFromTerminal() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) return 0;
    // The visible window's width, counting both edge columns, not the buffer's width.
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
#else
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
#endif
}

}  // namespace

std::size_t TerminalWidth() {
    if (const std::size_t width = WidthFromTerminal(); width > 0) return width;
    if (const std::size_t width = WidthFromEnvironment(); width > 0) return width;
    return kDefaultWidth;
}
