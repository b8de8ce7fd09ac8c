#include "length_reservation.h"

#include <cerrno>
#include <limits>

#if defined(_WIN32)
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // SetFileInformationByHandle
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

#if defined(_WIN32)

Reservation ReserveFileLength(int descriptor, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return Reservation::Refused;
    const __int64 current = _filelengthi64(descriptor);
    if (current < 0) return Reservation::Refused;
    // An allocation below the file's length would cut it: only a longer file needs room.
    if (static_cast<std::uint64_t>(current) >= length) return Reservation::Made;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return Reservation::Refused;
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation))
        return Reservation::Made;
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? Reservation::Refused
                                                                       : Reservation::Unsupported;
}

bool WithinFileSizeLimit(std::uint64_t endOffset) {
    (void)endOffset;
    return true;
}

bool SetFileLength(int descriptor, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) return false;
    return _chsize_s(descriptor, static_cast<__int64>(length)) == 0;
}

#else

bool WithinFileSizeLimit(std::uint64_t endOffset) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return endOffset <= static_cast<std::uint64_t>(limit.rlim_cur);
}

namespace {

std::uint64_t CurrentLength(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

Reservation ReserveFileLength(int descriptor, std::uint64_t length) {
    // A length beyond the process's file-size limit could be reserved (the file already that long)
    // and still not be written: writes past the limit fail whatever the file's length.
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) || !WithinFileSizeLimit(length)) {
        errno = EFBIG;
        return Reservation::Refused;
    }
    if (length == 0) return Reservation::Made;
#if defined(__linux__)
    const std::uint64_t before = CurrentLength(descriptor);
    // fallocate itself, not posix_fallocate: where the file system cannot reserve, the latter
    // writes into the file to make room, which would change the very bytes to be kept.
    int result = 0;
    do {
        result = fallocate(descriptor, 0, 0, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return Reservation::Made;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return Reservation::Unsupported;
    const int refusal = errno;
    // A refused reservation may have grown the file part of the way: its old length comes back.
    if (CurrentLength(descriptor) != before && ftruncate(descriptor, static_cast<off_t>(before)) != 0) {}
    errno = refusal;
    return Reservation::Refused;
#else
    (void)CurrentLength;
    return Reservation::Unsupported;
#endif
}

bool SetFileLength(int descriptor, std::uint64_t length) {
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    int result = 0;
    do {
        result = ftruncate(descriptor, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

#endif

}  // namespace corvane
