#include "file_identity.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace corvane {

bool MayBeTheSameFile(std::FILE* file, const char* path) {
#if defined(_WIN32)
    static_cast<void>(file);
    static_cast<void>(path);
    return true;
#else
    struct stat fileStatus {};
    struct stat pathStatus {};
    const int descriptor = fileno(file);
    if (descriptor < 0 || fstat(descriptor, &fileStatus) != 0) return true;
    if (stat(path, &pathStatus) != 0) return true;
    return fileStatus.st_dev == pathStatus.st_dev && fileStatus.st_ino == pathStatus.st_ino;
#endif
}

}  // namespace corvane
