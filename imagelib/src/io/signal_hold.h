#pragma once

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "file_at_stake.h"

namespace corvane {

// Holds back SIGINT, SIGTERM and SIGHUP in the calling thread for the life of the object (the
// thread's signal mask, pthread_sigmask), while a file is in a state that a process ended there
// would leave broken. A signal that arrives meanwhile stays pending; at the end the caller's own
// mask comes back exactly as it was, and a pending signal is delivered then: it ends the process,
// or runs the host's handler, once the file is whole again. No disposition is changed and no
// handler installed. A signal sent to the process reaches another thread of it that does not
// block it, so a host with such threads is held back only where those threads block it too.
// Nothing on Windows. The moment is marked at stake too, for a host that ends the process itself
// (SettleFilesForExit). An object belongs to the thread that made it, which also ends it.
class SignalHold {
public:
    SignalHold() noexcept;
    SignalHold(SignalHold&& other) noexcept;
    SignalHold& operator=(SignalHold&&) = delete;
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
    ~SignalHold();

private:
    FileAtStake stake;
#if !defined(_WIN32)
    sigset_t callersMask;
    bool holding = false;
#endif
};

}  // namespace corvane
