#include "temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <signal.h>
#endif

// Files the tool must not leave behind when SIGINT, SIGTERM or SIGHUP ends it. The first
// registration sets up handlers that remove every registered file and then let the signal end the
// process as it would have; a signal the process was started ignoring stays ignored. Threads may
// register and forget files at once. Windows keeps no such list.
#if !defined(_WIN32)

namespace {

// A batch holds at most a file or two for each thread flipping; beyond that, files are removed
// only the ordinary way.
constexpr int kSlots = 128;
constexpr std::size_t kLongestName = 4096;

// A slot is filled while it is Filling, so that a handler reads only complete names.
enum SlotState : int { kFree, kFilling, kReady };

// Handlers read slot states without locks. Older ARM cores have no atomic instructions, but Linux
// gives them a lock-free compare-and-swap of its own, which is what their atomics use.
#if !(ATOMIC_INT_LOCK_FREE == 2 || (defined(__linux__) && defined(__arm__)))
#error "signal handlers need lock-free atomic slot states"
#endif

std::atomic<int> slotStates[kSlots];
char slotNames[kSlots][kLongestName];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink and raise. SA_RESETHAND has already restored the default
// action, and the signal stays blocked until the handler returns, so the raised one then ends the
// process as the first would have.
extern "C" void RemoveRegisteredFiles(int signalNumber) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slotStates[slot].load() == kReady) unlink(slotNames[slot]);
    }
    raise(signalNumber);
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemoveRegisteredFiles;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kCleanedSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : kCleanedSignals) {
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

std::once_flag handlersInstalled;

// Registers `path` (the name the system takes) and answers its slot, or -1 when every slot is in
// use or the name is too long: such a file is removed only the ordinary way.
int RegisterForRemovalOnSignal(const char* path) noexcept {
    const std::size_t length = std::strlen(path);
    if (length >= kLongestName) return -1;
    try {
        std::call_once(handlersInstalled, InstallHandlers);
    } catch (...) {
        return -1;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        int expected = kFree;
        if (!slotStates[slot].compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slotNames[slot], path, length + 1);
        slotStates[slot].store(kReady);
        return slot;
    }
    return -1;
}

// Takes a slot back, once its file is gone or has become the caller's to keep.
void ForgetRemovalOnSignal(int slot) noexcept {
    if (slot >= 0 && slot < kSlots) slotStates[slot].store(kFree);
}

}  // namespace

#else

namespace {

int RegisterForRemovalOnSignal(const char*) noexcept { return -1; }

void ForgetRemovalOnSignal(int) noexcept {}

}  // namespace

#endif

namespace {

// Random names do not repeat, so a few tries step over any number of files left by others.
constexpr int kNameAttempts = 100;

// Creates the file only when nothing of that name exists, readable by its owner alone; the system's
// error number, or 0.
int CreateExclusive(const std::filesystem::path& path) {
#if defined(_WIN32)
    const int created = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (created < 0) return errno;
    _close(created);
#else
    const int created = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0) return errno;
    close(created);
#endif
    return 0;
}

// 64 random bits in hexadecimal: a name nobody can guess and place beforehand.
std::string RandomName(std::random_device& random) {
    const unsigned long long high = random();
    const unsigned long long low = random();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", ((high & 0xffffffffULL) << 32) | (low & 0xffffffffULL));
    return std::string("bmpflip-") + digits + ".bmp";
}

#if defined(__linux__) && defined(O_TMPFILE)
// An unnamed file in `folder`, reached through /proc; none where the file system or a missing /proc
// does not allow it.
std::optional<std::pair<std::filesystem::path, int>> CreateUnnamed(const std::filesystem::path& folder) {
    const int created = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (created < 0) return std::nullopt;
    std::filesystem::path reachedAt = "/proc/self/fd/" + std::to_string(created);
    if (access(reachedAt.c_str(), R_OK | W_OK) != 0) {
        close(created);
        return std::nullopt;
    }
    return std::make_pair(std::move(reachedAt), created);
}
#endif

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(int& errorNumber, Naming naming) {
    try {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) {
            errorNumber = error.value();
            return std::nullopt;
        }
#if defined(__linux__) && defined(O_TMPFILE)
        if (naming == Naming::UnnamedWherePossible) {
            if (auto unnamed = CreateUnnamed(folder))
                return TemporaryFile(std::move(unnamed->first), unnamed->second, -1);
        }
#else
        (void)naming;
#endif
        std::random_device random;
        errorNumber = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && errorNumber == EEXIST; ++attempt) {
            std::filesystem::path candidate = folder / RandomName(random);
            // Listed before it exists, so that no moment passes in which a signal would leave it.
            const int slot = RegisterForRemovalOnSignal(candidate.string().c_str());
            errorNumber = CreateExclusive(candidate);
            if (errorNumber == 0) return TemporaryFile(std::move(candidate), -1, slot);
            ForgetRemovalOnSignal(slot);
        }
    } catch (const std::exception&) {
        errorNumber = ENOMEM;
    }
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path(std::move(other.path)), descriptor(other.descriptor), slot(other.slot) {
    other.path.clear();
    other.descriptor = -1;
    other.slot = -1;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path = std::move(other.path);
        descriptor = other.descriptor;
        slot = other.slot;
        other.path.clear();
        other.descriptor = -1;
        other.slot = -1;
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Remove() noexcept {
    if (path.empty()) return;
#if !defined(_WIN32)
    if (descriptor >= 0) {
        close(descriptor);  // an unnamed file goes with its last descriptor
        descriptor = -1;
        path.clear();
        return;
    }
#endif
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    ForgetRemovalOnSignal(slot);
    slot = -1;
    path.clear();
}
