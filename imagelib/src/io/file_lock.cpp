#include "file_lock.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
#endif

namespace corvane {

#if defined(_WIN32)

namespace {

HANDLE HandleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// The whole file, however long it grows: the largest range there is.
constexpr DWORD kWholeFile = 0xFFFFFFFFu;

}  // namespace

bool LockWholeFile(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED from{};  // from offset 0; the handle is synchronous, so the call waits for the lock
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeFile, kWholeFile, &from) != 0;
}

void ReleaseFileLock(int descriptor) {
    const HANDLE handle = HandleOf(descriptor);
    if (handle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED from{};
    UnlockFileEx(handle, 0, kWholeFile, kWholeFile, &from);
}

#else

bool LockWholeFile(int descriptor) {
    const int savedErrno = errno;
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    errno = savedErrno;
    return result == 0;
}

void ReleaseFileLock(int descriptor) { (void)descriptor; }

#endif

}  // namespace corvane
