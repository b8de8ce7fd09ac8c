#include "standard_output_path.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::optional<std::u16string> DirectStandardOutputPath() {
#if defined(__linux__)
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) return std::nullopt;
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) return std::nullopt;
    // Opening the path again is checked against the pipe's own permissions, which may refuse a
    // process running as another user than the shell that made the pipe; a FIFO whose reader has
    // gone would not open at all (without O_NONBLOCK, not ever).
    const int reopened = open("/dev/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (reopened < 0) return std::nullopt;
    close(reopened);
    return u"/dev/fd/1";
#else
    return std::nullopt;
#endif
}
