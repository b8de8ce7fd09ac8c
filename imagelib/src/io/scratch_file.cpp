#include "scratch_file.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "file_at_stake.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwchar>
#include <random>
#else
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

#if defined(_WIN32)
namespace {

// Random names do not repeat, so a few tries step over any number of files left by others.
constexpr int kNameAttempts = 100;

// A new file under a random name in the user's temporary folder, readable and writable by its owner,
// that the system removes when its last handle closes (also when the process dies). -1 with errno set.
int OpenDeletedOnClose() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        errno = ENOENT;
        return -1;
    }
    std::random_device random;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        wchar_t name[40];
        std::swprintf(name, 40, L"corvane-%08x%08x.tmp", static_cast<unsigned>(random()),
                      static_cast<unsigned>(random()));
        const std::wstring path = std::wstring(folder) + name;
        const int descriptor = _wopen(
            path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace
#else
namespace {

int OpenUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    static_cast<void>(folder);
    return -1;
#endif
}

// A file with a random name, made new (never through a link) and readable by its owner alone, which
// is removed at once.
int OpenNamedThenRemoved(const std::string& folder) {
    std::string pattern = folder + "/.corvane-scratch-XXXXXX";
    const FileAtStake named;  // a process ended between the two calls would leave it behind
#if defined(__linux__)
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC | O_NOFOLLOW);
#else
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);  // other systems take no O_NOFOLLOW here
#endif
    if (descriptor >= 0) unlink(pattern.c_str());
    return descriptor;
}

}  // namespace
#endif

FileHandle CreateScratchFile() {
#if defined(_WIN32)
    try {
        const int descriptor = OpenDeletedOnClose();
        if (descriptor < 0) return FileHandle();
        FileHandle file(_fdopen(descriptor, "w+b"));
        if (!file) _close(descriptor);
        return file;
    } catch (...) {
        errno = ENOMEM;
        return FileHandle();
    }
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
        errno = ENOMEM;
        return FileHandle();
    }
#endif
}

}  // namespace corvane
