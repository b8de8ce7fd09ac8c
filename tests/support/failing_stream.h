#pragma once

#include <cstddef>
#include <cstdio>
#include <limits>

#include "bmp_builder.h"

namespace testing_support {

// How a stream over bytes in memory fails: its reads stop at byte `offset`, then one read fails
// with `error`, and after that either every read fails again or, with `once`, the rest arrives.
struct ReadFault {
    std::size_t offset = std::numeric_limits<std::size_t>::max();
    int error = 0;
    bool once = false;
    bool seekable = false;  // the stream also moves to any offset (as a regular file does)
};

// A read-only stream over `bytes` whose reads fail as `fault` says (glibc's fopencookie), so that
// a failing disk or an interrupted read can be met at any byte. Close it with std::fclose.
std::FILE* OpenFailingStream(const Bytes& bytes, const ReadFault& fault);

}  // namespace testing_support
