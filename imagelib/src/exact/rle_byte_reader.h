#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace corvane {

// Reads a run-length stream a buffer at a time, never past the bytes the file holds for it.
// Positions count from the stream's first byte.
class RleByteReader {
public:
    RleByteReader(std::FILE* file, std::uint64_t streamOffset, std::uint64_t available);

    // False when the buffer cannot be had.
    bool Allocated() const { return buffer != nullptr; }
    // Moves to `position`; false when the seek fails.
    bool MoveTo(std::uint64_t position);
    // The next byte, or false at the stream's end or when a read fails (Failed() tells them apart).
    bool Next(std::uint8_t& byte);
    bool Failed() const { return failed; }
    std::uint64_t Position() const { return position; }

private:
    bool Refill();

    std::FILE* file;
    std::uint64_t streamOffset;
    std::uint64_t available;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t filled = 0;
    std::size_t next = 0;
    std::uint64_t position = 0;  // of the byte Next() answers next
    bool failed = false;
};

}  // namespace corvane
