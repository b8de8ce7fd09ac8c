/*
 * Reads from C streams, retrying reads that a signal interrupts, and builds fixed-size
 * little-endian fields and skips on top of that. Each reader below goes through ReadAvailable,
 * whose count of arrived bytes is its only sign of success.
 */
#include "byte_io.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace corvane {

namespace {

// Enough for any run of signals; a stream that keeps answering EINTR is taken as failing.
constexpr int kInterruptedReadAttempts = 1000;

}  // namespace

std::size_t ReadAvailable(void* destination, std::size_t length, std::FILE* file) {
    auto* bytes = static_cast<std::uint8_t*>(destination);
    std::size_t arrived = 0;
    for (int attempt = 0; arrived < length && attempt < kInterruptedReadAttempts; ++attempt) {
        // errno is cleared so that only this fread's EINTR keeps the loop going.
        errno = 0;
        arrived += std::fread(bytes + arrived, 1, length - arrived, file);
        // Stops on a full read, at end of file, or on any error but EINTR. An interrupted read
        // clears the indicator and resumes at the offset it reached.
        if (arrived == length || !std::ferror(file) || errno != EINTR) break;
        std::clearerr(file);
    }
    return arrived;
}

bool ReadFully(void* destination, int itemSize, int itemCount, std::FILE* file) {
    if (std::feof(file) || std::ferror(file)) return false;
    // Zero or negative sizes ask for nothing and succeed without reading.
    if (itemSize <= 0 || itemCount <= 0) return true;
    const std::size_t length = static_cast<std::size_t>(itemSize) * static_cast<std::size_t>(itemCount);
    return ReadAvailable(destination, length, file) == length;
}

bool ReadLittleEndian16(std::FILE* file, std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!ReadFully(bytes, 2, 1, file)) return false;
    value = LoadLittleEndian16(bytes);
    return true;
}

bool ReadLittleEndian32(std::FILE* file, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (!ReadFully(bytes, 4, 1, file)) return false;
    value = LoadLittleEndian32(bytes);
    return true;
}

bool ReadLittleEndian32(std::FILE* file, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!ReadLittleEndian32(file, raw)) return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool SkipBytes(std::FILE* file, std::uint64_t count) {
    std::array<std::uint8_t, 4096> scratch;
    while (count > 0) {
        // At most 4096 bytes per read: skipping 10000 bytes reads 4096, 4096, then 1808.
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        if (ReadAvailable(scratch.data(), chunk, file) != chunk) return false;
        count -= chunk;
    }
    return true;
}

}  // namespace corvane
