#pragma once

// Reading a stream as the library reads every file. Threads: calls on different streams may run at
// once. The stream stays the caller's, open, to close.

#include <cstddef>
#include <cstdio>

namespace corvane {

// Reads up to `length` bytes, as many as the stream has. A read interrupted by a signal is tried
// again, so that a short count means the stream's end, or a failure that `std::ferror` then reports:
// callers tell the two apart with it, and only the end may be taken as a file cut short.
std::size_t ReadAvailable(void* destination, std::size_t length, std::FILE* file);

}  // namespace corvane
