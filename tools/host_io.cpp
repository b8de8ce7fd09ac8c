/*
 * Wraps what the tool needs from the host: turning arguments and names into host paths, guarding
 * standard descriptors closed at start, telling terminals and closed pipes apart, and measuring
 * the terminal and the usable processors. HoldClosedStandardDescriptors has to run before any file
 * is opened; it fills standIns, which ClosedAtStart and NamesClosedStandardStream read later.
 * SurviveClosedPipes, StandardOutputReaderGone and EndForClosedPipe handle a vanished reader:
 * SIGPIPE is ignored while working, the closed pipe is detected, then the signal's default is
 * restored and raised.
 */
#include "host_io.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "utf.h"
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <poll.h>
#endif

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

constexpr std::size_t kDefaultWidth = 80;

std::size_t WidthFromEnvironment() {
    const char* columns = std::getenv("COLUMNS");
    if (columns == nullptr) return 0;
    const std::string_view text(columns);
    std::size_t width = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // Only a value made wholly of digits counts: "120" gives 120, while "120x", "" or "-5" give 0,
    // which TerminalWidth takes as unknown.
    return error == std::errc() && end == text.data() + text.size() ? width : 0;
}

std::size_t WidthFromTerminal() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) return 0;
    // The visible window, not the whole buffer: Left 0 and Right 119 give 120 columns.
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
#else
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
#endif
}

}  // namespace

// ---- paths and files ----

#if defined(_WIN32)

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows arguments are UTF-16");

std::vector<std::string> ArgumentsOf(int count, wchar_t** arguments) {
    std::vector<std::string> converted;
    for (int index = 1; index < count; ++index) {
        converted.push_back(Utf16ToUtf8ForShowing(reinterpret_cast<const char16_t*>(arguments[index])));
    }
    return converted;
}

std::filesystem::path HostPath(std::string_view name) {
    const std::optional<std::u16string> wide = Utf8ToUtf16(name);
    if (!wide) return {};
    return std::filesystem::path(std::wstring(wide->begin(), wide->end()));
}

std::optional<std::string> UnusableNameReason(const std::string& name) {
    if (!Utf8ToUtf16(name)) return "the name holds an unpaired surrogate, not valid Unicode";
    return std::nullopt;
}

#else

std::vector<std::string> ArgumentsOf(int count, char** arguments) {
    // Skips the program's own name; with a count of 0 the range is empty instead of starting past
    // the end.
    return std::vector<std::string>(arguments + (count > 0 ? 1 : 0), arguments + count);
}

std::filesystem::path HostPath(std::string_view name) { return std::filesystem::path(std::string(name)); }

std::optional<std::string> UnusableNameReason(const std::string&) { return std::nullopt; }

#endif

std::string FileName(const std::string& path) {
#if defined(_WIN32)
    const std::u8string text = HostPath(path).filename().u8string();
    return std::string(text.begin(), text.end());
#else
    return HostPath(path).filename().native();
#endif
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // The last part of "photos/" is empty, which is how a trailing separator is recognised, so no
    // second separator is added.
    const bool endsWithSeparator = HostPath(folder).filename().empty();
    return folder + (endsWithSeparator ? "" : "/") + name;
}

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    // The error code keeps a missing file from throwing; any error, such as a path that does not
    // exist, answers false.
    return std::filesystem::equivalent(HostPath(first), HostPath(second), error) && !error;
}

// ---- the standard streams ----

namespace {

#if !defined(_WIN32)
// The stand-ins of the standard descriptors closed at start: what each is, for recognising paths
// that lead to it.
struct StandIn {
    bool held = false;
    dev_t device = 0;
    ino_t inode = 0;
};

StandIn standIns[3];
#endif

}  // namespace

void HoldClosedStandardDescriptors() {
#if !defined(_WIN32)
    bool closed[3] = {};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        // A descriptor counts as closed only when fcntl fails with EBADF.
        closed[descriptor] = fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
    }
    if (!closed[0] && !closed[1] && !closed[2]) return;
    // The numbers are taken at once, the lowest first, as open itself takes them; the stand-ins
    // then replace what took them. A pipe nothing writes to and nothing reads from: its read end
    // refuses writes, its write end reads, each with "Bad file descriptor".
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        // open takes the lowest free number, so each closed number is filled in turn: with 0 and 2
        // closed, the first open gets 0 and the second gets 2, since 1 is in use. Any other result
        // stops the setup.
        if (closed[descriptor] && open("/", O_RDONLY | O_CLOEXEC) != descriptor) return;
    }
    int ends[2];
    if (pipe(ends) != 0) return;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
        if (!closed[descriptor]) continue;
        const int standIn = descriptor == 0 ? ends[1] : ends[0];
        struct stat status {};
        if (dup2(standIn, descriptor) != descriptor || fstat(descriptor, &status) != 0) continue;
        // The device and inode recorded here are what NamesClosedStandardStream compares paths
        // against; a failed dup2 or fstat leaves that stream unrecorded.
        standIns[descriptor] = {true, status.st_dev, status.st_ino};
    }
    // Each duplicate keeps its own end open, so the pipe's original descriptors can be closed.
    close(ends[0]);
    close(ends[1]);
#endif
}

bool ClosedAtStart(int standardDescriptor) {
#if defined(_WIN32)
    (void)standardDescriptor;
    return false;
#else
    return standardDescriptor >= 0 && standardDescriptor < 3 && standIns[standardDescriptor].held;
#endif
}

bool NamesClosedStandardStream(const std::string& path) {
#if defined(_WIN32)
    (void)path;
    return false;
#else
    if (!standIns[0].held && !standIns[1].held && !standIns[2].held) return false;
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    for (const StandIn& standIn : standIns) {
        if (standIn.held && standIn.device == status.st_dev && standIn.inode == status.st_ino) return true;
    }
    return false;
#endif
}

void UseBinaryMode(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
    // _isatty also answers true for NUL and other character devices; only a console has a mode.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))), &mode) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

void SurviveClosedPipes() {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool StandardOutputReaderGone() {
#if defined(_WIN32)
    return false;
#else
    // The write end of a pipe without a reader polls as an error at once.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    // A zero timeout makes this a single check without waiting; POLLERR on the write end means no
    // reader is left.
    return poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
#endif
}

void EndForClosedPipe(int otherwiseStatus) {
#if !defined(_WIN32)
    std::fflush(stderr);
    // SurviveClosedPipes set SIGPIPE to be ignored; restoring the default action makes raise end
    // the process by the signal.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
#endif
    // Reached where no SIGPIPE was raised; _Exit skips atexit handlers and stream flushing.
    std::_Exit(otherwiseStatus);
}

// ---- terminal and processors ----

std::size_t TerminalWidth() {
    // A width of 0 from either source means unknown and falls through to the next.
    if (const std::size_t width = WidthFromTerminal(); width > 0) return width;
    if (const std::size_t width = WidthFromEnvironment(); width > 0) return width;
    return kDefaultWidth;
}

unsigned ProcessorsAvailable() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask can allow fewer processors than the machine has: 4 allowed of 16 present
    // gives 4.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency may answer 0 when it cannot tell; one processor is assumed then.
    return processors > 0 ? processors : 1;
}
