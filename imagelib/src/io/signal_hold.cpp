/*
 * Blocks SIGINT, SIGTERM and SIGHUP in the calling thread from construction to destruction, saving
 * the thread's earlier mask so it comes back exactly.
 */
#include "signal_hold.h"

#include <cerrno>
#include <utility>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace corvane {

#if defined(_WIN32)

SignalHold::SignalHold() noexcept = default;
SignalHold::SignalHold(SignalHold&&) noexcept = default;
SignalHold::~SignalHold() = default;

#else

SignalHold::SignalHold() noexcept {
    // errno is put back so that the hold does not change an error the caller may still read.
    const int savedErrno = errno;
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    holding = pthread_sigmask(SIG_BLOCK, &held, &callersMask) == 0;
    errno = savedErrno;
}

SignalHold::SignalHold(SignalHold&& other) noexcept
    : stake(std::move(other.stake)), callersMask(other.callersMask), holding(other.holding) {
    // The moved-from object then restores nothing; only the new owner puts back the mask.
    other.holding = false;
}

SignalHold::~SignalHold() {
    if (!holding) return;
    const int savedErrno = errno;
    pthread_sigmask(SIG_SETMASK, &callersMask, nullptr);
    errno = savedErrno;
}

#endif

}  // namespace corvane
