/*
 * Wraps the stream and descriptor calls that differ between Windows and POSIX, so that each
 * function answers one question about an open stream or descriptor. The questions are its
 * descriptor, whether it is a regular file and how long it is, whether it yields its bytes once,
 * where appended writes land, and 64-bit seeking and telling. None of these functions keeps state
 * of its own. Each reports failure as none or false rather than as an error code.
 */
#include "stream.h"

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <limits>

#include "block_sizes.h"

namespace corvane {

int DescriptorOfStream(std::FILE* file) {
#if defined(_WIN32)
    return _fileno(file);
#else
    return fileno(file);
#endif
}

// On POSIX, an O_APPEND descriptor gives the length at once, because every write lands at the end
// whatever the position. Otherwise, and always on Windows, the position must equal the length:
// with a length of 4096, a position of 4096 gives 4096 and a position of 0 gives none.
std::optional<std::uint64_t> AppendingEnd(int descriptor) {
#if defined(_WIN32)
    const __int64 length = _filelengthi64(descriptor);
    const __int64 position = _telli64(descriptor);
    if (length < 0 || position != length) return std::nullopt;
    return static_cast<std::uint64_t>(length);
#else
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto length = static_cast<std::uint64_t>(status.st_size);
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) return length;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    if (position < 0 || static_cast<std::uint64_t>(position) != length) return std::nullopt;
    return length;
#endif
}

bool GivesBytesOnce(std::FILE* file) {
#if defined(_WIN32)
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0) return false;
    const auto kind = status.st_mode & _S_IFMT;
    return kind == _S_IFIFO || kind == _S_IFCHR;
#else
    struct stat status {};
    if (fstat(fileno(file), &status) != 0) return false;
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode);
#endif
}

// setvbuf only takes effect before the first read or write on the stream, so this must be called
// right after opening.
void UseLargeStreamBuffer(std::FILE* file) { std::setvbuf(file, nullptr, _IOFBF, kStreamBufferBytes); }

std::optional<std::uint64_t> RegularFileLength(std::FILE* file) {
#if defined(_WIN32)
    const int descriptor = _fileno(file);
    struct _stat64 status {};
    if (descriptor < 0 || _fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
#else
    const int descriptor = fileno(file);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
    if (status.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    // An offset past the largest value of the signed offset type is refused rather than wrapped to
    // a negative offset.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) return false;
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::optional<std::uint64_t> CurrentOffset(std::FILE* file) {
#if defined(_WIN32)
    const __int64 offset = _ftelli64(file);
#else
    const off_t offset = ftello(file);
#endif
    if (offset < 0) return std::nullopt;
    return static_cast<std::uint64_t>(offset);
}

}  // namespace corvane
