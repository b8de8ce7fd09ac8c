#include "rle_byte_reader.h"

#include <algorithm>

#include "allocation.h"
#include "byte_io.h"
#include "stream.h"

namespace corvane {

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

}  // namespace

RleByteReader::RleByteReader(std::FILE* input, std::uint64_t offset, std::uint64_t length)
    : file(input), streamOffset(offset), available(length), buffer(TryAllocateArray<std::uint8_t>(kReadBlock)) {}

bool RleByteReader::MoveTo(std::uint64_t target) {
    filled = 0;
    next = 0;
    position = target;
    // Past the bytes the input holds there is nothing to read, and nowhere to seek to: a stream in
    // memory refuses a seek beyond its end, where a file takes it.
    failed = target < available && !SeekTo(file, streamOffset + target);
    return !failed;
}

bool RleByteReader::Next(std::uint8_t& byte) {
    if (next == filled && !Refill()) return false;
    byte = buffer[next++];
    ++position;
    return true;
}

bool RleByteReader::Refill() {
    if (failed || position >= available) return false;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, available - position));
    filled = ReadAvailable(buffer.get(), wanted, file);
    next = 0;
    if (filled == 0) failed = ReadFailed(file);
    return filled > 0;
}

}  // namespace corvane
