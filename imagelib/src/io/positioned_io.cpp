/*
 * Moves blocks between a stream's file and memory at explicit offsets with pread and pwrite on
 * POSIX, and falls back to the stream where the file is not regular, a positioned read falls
 * short, the caller asks for the stream, or the system is Windows. BlockWriter flushes the stream
 * and takes its position once, then writes each block at an offset it advances itself, leaving the
 * stream's own position untouched until Finish seeks it past the last block.
 */
#include "positioned_io.h"

#include <cerrno>

#include <corvane/stream_reading.h>

#include "stream.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

bool ReadThroughStream(std::FILE* file, std::uint64_t offset, std::uint8_t* bytes, std::size_t length) {
    return SeekTo(file, offset) && ReadAvailable(bytes, length, file) == length;
}

}  // namespace

#if !defined(_WIN32)
int RegularFileDescriptor(std::FILE* file) {
    const int descriptor = fileno(file);
    struct stat status {};
    // Only a regular file gets a descriptor, since pread and pwrite fail with ESPIPE on pipes and
    // terminals.
    return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? descriptor : -1;
}

bool ReadAllAt(int descriptor, std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t got = pread(descriptor, bytes, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended before all `length` bytes; the caller then reads again through
        // the stream.
        if (got <= 0) return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool WriteAllAt(int descriptor, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t written = pwrite(descriptor, bytes, length, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so EIO is set to give the caller a reason instead
        // of looping forever.
        if (written == 0) errno = EIO;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}
#endif

bool ReadAtOffset(std::FILE* file, std::uint64_t offset, std::uint8_t* bytes, std::size_t length, BlockIo way) {
#if !defined(_WIN32)
    if (way == BlockIo::ThroughStream) return ReadThroughStream(file, offset, bytes, length);
    // A read that came up short is read again through the stream, which tells an end from an error.
    const int descriptor = fileno(file);
    // Kept so that a failed positioned read leaves no error of its own behind.
    const int errorBefore = errno;
    if (descriptor >= 0 && ReadAllAt(descriptor, bytes, length, offset)) return true;
    // What the read through the stream finds is what the caller is told; the positioned read's
    // error is not.
    errno = errorBefore;
#else
    static_cast<void>(way);
#endif
    return ReadThroughStream(file, offset, bytes, length);
}

BlockWriter::BlockWriter(std::FILE* target, BlockIo way) : stream(target) {
#if !defined(_WIN32)
    if (way == BlockIo::ThroughStream) return;
    // The flush puts earlier buffered bytes in the file before the first block, which starts at
    // the stream's offset.
    if (std::fflush(target) != 0) return;
    const auto at = CurrentOffset(target);
    if (!at) return;
    descriptor = RegularFileDescriptor(target);
    offset = *at;
#else
    static_cast<void>(way);
#endif
}

bool BlockWriter::Write(const std::uint8_t* bytes, std::size_t length) {
#if !defined(_WIN32)
    if (descriptor >= 0) {
        if (!WriteAllAt(descriptor, bytes, length, offset)) return false;
        // From offset 100, blocks of 4096 then 50 bytes land at 100 and 4196, leaving offset at
        // 4246.
        offset += length;
        return true;
    }
#endif
    return std::fwrite(bytes, 1, length, stream) == length;
}

// Positioned writes never moved the stream, so it is sought to the end of the last block; through
// the stream it already stands there.
bool BlockWriter::Finish() { return descriptor < 0 || SeekTo(stream, offset); }

}  // namespace corvane
