#include "scratch_file.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "file_at_stake.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace corvane {

std::string TemporaryFolder() {
#if defined(_WIN32)
    return {};
#else
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
#endif
}

std::string TemporaryFolderWords() {
#if defined(_WIN32)
    return "the temporary folder";
#else
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? "TMPDIR" : "/tmp";
#endif
}

#if !defined(_WIN32)
namespace {

int OpenUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    static_cast<void>(folder);
    return -1;
#endif
}

// A file with a random name (mkstemp makes it readable by its owner alone), which is removed at once.
int OpenNamedThenRemoved(const std::string& folder) {
    std::string pattern = folder + "/.corvane-scratch-XXXXXX";
    const FileAtStake named;  // a process ended between the two calls would leave it behind
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return -1;
    unlink(pattern.c_str());
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    return descriptor;
}

}  // namespace
#endif

FileHandle CreateScratchFile() {
#if defined(_WIN32)
    errno = ENOTSUP;  // no scratch file is made on Windows
    return FileHandle();
#else
    try {
        const std::string folder = TemporaryFolder();
        int descriptor = OpenUnnamed(folder);
        if (descriptor < 0) descriptor = OpenNamedThenRemoved(folder);
        if (descriptor < 0) return FileHandle();
        FileHandle file(fdopen(descriptor, "w+b"));
        if (!file) close(descriptor);
        return file;
    } catch (const std::bad_alloc&) {
        return FileHandle();
    }
#endif
}

}  // namespace corvane
