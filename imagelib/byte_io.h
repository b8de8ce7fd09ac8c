#pragma once

#include <cstdint>
#include <cstdio>

namespace corvane {

// The guarded read: answers false at once, leaving `destination` untouched, when the stream's
// end-of-file indicator is already set; otherwise reads and answers whether all items arrived.
bool ReadFully(void* destination, int itemSize, int itemCount, std::FILE* file);

// One little-endian field through ReadFully. The value changes only when all its bytes arrived.
bool ReadLittleEndian16(std::FILE* file, std::uint16_t& value);
bool ReadLittleEndian32(std::FILE* file, std::uint32_t& value);
bool ReadLittleEndian32(std::FILE* file, std::int32_t& value);

// Reads and drops `count` bytes in bounded chunks; answers whether all of them arrived.
bool SkipBytes(std::FILE* file, std::uint64_t count);

inline std::uint16_t LoadLittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline void StoreLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace corvane
