/*
 * Counts every byte put and, when a stream is given, collects the bytes in a 64 KiB buffer that is
 * written out each time it fills and on Flush.
 */
#include "rle_sink.h"

#include <cerrno>

#include "allocation.h"

namespace corvane {

namespace {

constexpr std::size_t kWriteBlock = 64 * 1024;

}  // namespace

RleSink::RleSink(std::FILE* stream, std::uint64_t most)
    : output(stream), limit(most), buffer(TryAllocateArray<std::uint8_t>(kWriteBlock)) {}

void RleSink::Put(std::uint8_t byte) {
    // The count grows before any check, so Count() keeps rising after a failure or past the limit.
    ++count;
    if (output == nullptr || failed) return;
    if (count > limit) {
        errno = EIO;  // the stream differs from the one planned: the input changed
        failed = true;
        return;
    }
    if (buffered == kWriteBlock && !Flush()) return;
    buffer[buffered++] = byte;
}

bool RleSink::Flush() {
    if (output == nullptr || failed || buffered == 0) return !failed;
    failed = std::fwrite(buffer.get(), 1, buffered, output) != buffered;
    buffered = 0;
    return !failed;
}

}  // namespace corvane
