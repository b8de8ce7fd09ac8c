#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <corvane/stream_reading.h>

namespace corvane {

// The guarded read: answers false at once, leaving `destination` untouched, when the stream's
// end-of-file or error indicator is already set (a failed read's errno then stays as it left it);
// otherwise reads and answers whether all items arrived.
bool ReadFully(void* destination, int itemSize, int itemCount, std::FILE* file);

// One little-endian field through ReadFully. The value changes only when all its bytes arrived.
bool ReadLittleEndian16(std::FILE* file, std::uint16_t& value);
bool ReadLittleEndian32(std::FILE* file, std::uint32_t& value);
bool ReadLittleEndian32(std::FILE* file, std::int32_t& value);

// Reads and drops `count` bytes in bounded chunks; answers whether all of them arrived.
bool SkipBytes(std::FILE* file, std::uint64_t count);

// Whether a read of the stream failed, as opposed to reaching its end.
inline bool ReadFailed(std::FILE* file) { return std::ferror(file) != 0; }

// Reads and drops the bytes between the stream's position and `target`, both offsets in the file.
// False when a read fails; the file's end is left to the reads that follow.
inline bool SkipTo(std::FILE* file, std::uint64_t position, std::uint64_t target) {
    if (target > position) SkipBytes(file, target - position);
    return !ReadFailed(file);
}

// Little-endian values in memory. On a little-endian host they are plain copies, which compilers
// turn into single loads and stores; elsewhere the bytes are put in order one at a time.
inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

inline std::uint16_t LoadLittleEndian16(const std::uint8_t* bytes) {
    if constexpr (kHostIsLittleEndian) {
        std::uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    if constexpr (kHostIsLittleEndian) {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void StoreLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(bytes, &value, sizeof value);
        return;
    }
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
    if constexpr (kHostIsLittleEndian) {
        std::memcpy(bytes, &value, sizeof value);
        return;
    }
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace corvane
