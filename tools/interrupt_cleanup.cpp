#include "interrupt_cleanup.h"

#if !defined(_WIN32)
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <signal.h>

namespace {

// A batch holds at most a file or two for each thread flipping; beyond that, files are removed
// only the ordinary way.
constexpr int kSlots = 128;
constexpr std::size_t kLongestName = 4096;

// A slot is filled while it is Filling, so that a handler reads only complete names.
enum SlotState : int { kFree, kFilling, kReady };

static_assert(std::atomic<int>::is_always_lock_free, "handlers read slot states without locks");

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

}  // namespace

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

void ForgetRemovalOnSignal(int slot) noexcept {
    if (slot >= 0 && slot < kSlots) slotStates[slot].store(kFree);
}

#else

int RegisterForRemovalOnSignal(const char*) noexcept { return -1; }

void ForgetRemovalOnSignal(int) noexcept {}

#endif
