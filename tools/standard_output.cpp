#include "standard_output.h"

#include <cstdio>
#include <cstdlib>

#include "exit_status.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <csignal>
#include <poll.h>
#endif

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
    // _isatty also answers true for NUL and other character devices; only a console has a mode.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))), &mode) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool StandardOutputReaderGone() {
#if defined(_WIN32)
    return false;
#else
    // The write end of a pipe without a reader polls as an error at once.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    return poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0;
#endif
}

void EndForClosedPipe() {
#if !defined(_WIN32)
    std::fflush(stderr);
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
#endif
    std::_Exit(kExitCannotWrite);
}
