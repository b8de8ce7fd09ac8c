#include <corvane/ending_signals.h>

#if !defined(_WIN32)

#include <unistd.h>

#include <exception>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <system_error>
#include <thread>

#include <corvane/files_at_stake.h>
#endif

namespace corvane {

#if defined(_WIN32)

void TakeOverEndingSignals() {}

void GiveBackEndingSignals() {}

LastWords::LastWords(std::function<void(const char*)>) {}

LastWords::~LastWords() = default;

#else

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the waiting thread and the others share. Never destroyed: the waiting thread may still use
// it while the process exits.
struct Shared {
    std::mutex mutex;
    bool givenBack = false;  // the waiting thread is to end: main is about to return
    sigset_t taken;          // the signals the waiting thread takes
    std::thread waiting;
    std::function<void(const char*)> lastWords;  // said before the process ends, when set
};

Shared& TheShared() {
    static Shared* const shared = new Shared;
    return *shared;
}

// Lets `signalNumber` end the process as it would have ended it without bmpflip's handling.
[[noreturn]] void EndBy(int signalNumber) {
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

#if defined(__linux__)
// What GiveBackEndingSignals queues with the signal that wakes the waiting thread.
constexpr int kWakeUpValue = 0x57414b45;

// The signal GiveBackEndingSignals sends this thread alone to wake it; any other is one to obey,
// also one that comes while main is about to return. Where the user's queue of signals is full the
// system delivers the wake-up without its value, as from no process.
bool IsWakeUp(const siginfo_t& info, const Shared& shared) {
    if (!shared.givenBack) return false;
    if (info.si_code == SI_USER && info.si_pid == 0) return true;
    return info.si_code == SI_QUEUE && info.si_pid == getpid() && info.si_value.sival_int == kWakeUpValue;
}

// The next ending signal; 0 for the wake-up.
int NextSignal(const sigset_t& taken) {
    for (;;) {
        siginfo_t info{};
        const int signalNumber = sigwaitinfo(&taken, &info);
        if (signalNumber <= 0) continue;
        const std::lock_guard lock(TheShared().mutex);
        return IsWakeUp(info, TheShared()) ? 0 : signalNumber;
    }
}

void WakeUp(std::thread& waiting, int signalNumber) {
    sigval value{};
    value.sival_int = kWakeUpValue;
    pthread_sigqueue(waiting.native_handle(), signalNumber, value);
}
#else
// Without a way to mark the wake-up, a signal that comes while main returns is taken for it.
int NextSignal(const sigset_t& taken) {
    int signalNumber = 0;
    while (sigwait(&taken, &signalNumber) != 0) {}
    const std::lock_guard lock(TheShared().mutex);
    return TheShared().givenBack ? 0 : signalNumber;
}

void WakeUp(std::thread& waiting, int signalNumber) { pthread_kill(waiting.native_handle(), signalNumber); }
#endif

void WaitForSignals() {
    Shared& shared = TheShared();
    const int signalNumber = NextSignal(shared.taken);
    if (signalNumber == 0) return;
    // The library's flips: a file rewritten in place, or being given its place, is finished first;
    // an output written to a file without a name is given up, and the target keeps its old bytes.
    SettleFilesForExit();
    const std::lock_guard lock(shared.mutex);
    if (shared.lastWords) {
        try {
            shared.lastWords(SignalName(signalNumber));
        } catch (const std::exception&) {
            // The process ends all the same.
        }
    }
    EndBy(signalNumber);
}

}  // namespace

void TakeOverEndingSignals() {
    signal(SIGXFSZ, SIG_IGN);
    sigset_t alreadyBlocked;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &alreadyBlocked) != 0) return;
    Shared& shared = TheShared();
    sigemptyset(&shared.taken);
    bool any = false;
    for (const int signalNumber : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        if (sigismember(&alreadyBlocked, signalNumber) == 1) continue;
        sigaddset(&shared.taken, signalNumber);
        any = true;
    }
    if (!any) return;
    pthread_sigmask(SIG_BLOCK, &shared.taken, nullptr);
    try {
        shared.waiting = std::thread(WaitForSignals);
    } catch (const std::exception&) {
        // Without the waiting thread the signals end the process as they always do.
        pthread_sigmask(SIG_UNBLOCK, &shared.taken, nullptr);
    }
}

void GiveBackEndingSignals() {
    Shared& shared = TheShared();
    if (!shared.waiting.joinable()) return;
    {
        const std::lock_guard lock(shared.mutex);
        shared.givenBack = true;
    }
    // Wakes the waiting thread with one of its own signals, sent to it alone and marked as the
    // wake-up, so that it tells it from one sent by anyone else meanwhile.
    for (const int signalNumber : kEndingSignals) {
        if (sigismember(&shared.taken, signalNumber) != 1) continue;
        WakeUp(shared.waiting, signalNumber);
        break;
    }
    shared.waiting.join();
    pthread_sigmask(SIG_UNBLOCK, &shared.taken, nullptr);
}

LastWords::LastWords(std::function<void(const char*)> words) {
    Shared& shared = TheShared();
    const std::lock_guard lock(shared.mutex);
    shared.lastWords = std::move(words);
}

LastWords::~LastWords() {
    Shared& shared = TheShared();
    const std::lock_guard lock(shared.mutex);
    shared.lastWords = nullptr;
}

#endif

}  // namespace corvane
