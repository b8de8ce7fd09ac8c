#include "standard_output_path.h"

#if defined(__linux__)
#include <sys/stat.h>
#include <unistd.h>
#endif

std::optional<std::u16string> DirectStandardOutputPath() {
#if defined(__linux__)
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0) return std::nullopt;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) return u"/dev/fd/1";
#endif
    return std::nullopt;
}
