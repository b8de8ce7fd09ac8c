/*
 * Makes a read-only FILE over a copy of some bytes through glibc's fopencookie, with reads that
 * fail at a chosen offset. The FailingSource cookie holds the bytes, the read position and the
 * fault, and the three hooks share it. ReadFailing delivers bytes up to the fault and then reports
 * the error. SeekFailing, installed only for seekable faults, moves the position, and CloseFailing
 * frees the cookie when the stream is closed.
 */
#include "failing_stream.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

struct FailingSource {
    Bytes bytes;
    std::size_t position = 0;
    ReadFault fault;
    bool failed = false;
};

ssize_t ReadFailing(void* cookie, char* destination, std::size_t size) {
    auto* source = static_cast<FailingSource*>(cookie);
    // A read fails whenever the position has reached the fault offset, except when the fault is
    // once-only and has already fired. The default offset, the largest size_t, is never reached.
    const bool atFault = source->position >= source->fault.offset && !(source->fault.once && source->failed);
    if (atFault) {
        source->failed = true;
        errno = source->fault.error;
        return -1;
    }
    std::size_t end = source->bytes.size();
    // Until the first failure, reads stop at the fault offset so that the fault falls on that
    // exact byte. With offset 10 and a 64-byte request at position 6, the read returns 4 bytes and
    // the next read fails.
    if (!source->failed && source->fault.offset > source->position) end = std::min(end, source->fault.offset);
    // A position at or past the end, which a seek can reach, gives a count of 0, which reads as
    // end of file.
    const std::size_t count = std::min(size, end - std::min(end, source->position));
    std::memcpy(destination, source->bytes.data() + source->position, count);
    source->position += count;
    return static_cast<ssize_t>(count);
}

int SeekFailing(void* cookie, off64_t* offset, int whence) {
    auto* source = static_cast<FailingSource*>(cookie);
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(source->position)
                                              : static_cast<off64_t>(source->bytes.size());
    // Targets before the start are refused, while targets beyond the end are accepted and read as
    // end of file.
    if (*offset < -base) {
        errno = EINVAL;
        return -1;
    }
    source->position = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(source->position);
    return 0;
}

int CloseFailing(void* cookie) {
    delete static_cast<FailingSource*>(cookie);
    return 0;
}

}  // namespace

std::FILE* OpenFailingStream(const Bytes& bytes, const ReadFault& fault) {
    // The cookie owns its own copy of the bytes and of the fault. CloseFailing deletes it at
    // fclose, or this function deletes it at once when fopencookie fails.
    auto* source = new FailingSource{bytes, 0, fault, false};
    cookie_io_functions_t functions{};
    functions.read = ReadFailing;
    functions.close = CloseFailing;
    // When the seek hook is left null, the stream cannot seek.
    if (fault.seekable) functions.seek = SeekFailing;
    std::FILE* stream = fopencookie(source, "rb", functions);
    if (stream == nullptr) delete source;
    return stream;
}

}  // namespace testing_support
