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
    const bool atFault = source->position >= source->fault.offset && !(source->fault.once && source->failed);
    if (atFault) {
        source->failed = true;
        errno = source->fault.error;
        return -1;
    }
    std::size_t end = source->bytes.size();
    if (!source->failed && source->fault.offset > source->position) end = std::min(end, source->fault.offset);
    const std::size_t count = std::min(size, end - std::min(end, source->position));
    std::memcpy(destination, source->bytes.data() + source->position, count);
    source->position += count;
    return static_cast<ssize_t>(count);
}

int CloseFailing(void* cookie) {
    delete static_cast<FailingSource*>(cookie);
    return 0;
}

}  // namespace

std::FILE* OpenFailingStream(const Bytes& bytes, const ReadFault& fault) {
    auto* source = new FailingSource{bytes, 0, fault, false};
    cookie_io_functions_t functions{};
    functions.read = ReadFailing;
    functions.close = CloseFailing;
    std::FILE* stream = fopencookie(source, "rb", functions);
    if (stream == nullptr) delete source;
    return stream;
}

}  // namespace testing_support
