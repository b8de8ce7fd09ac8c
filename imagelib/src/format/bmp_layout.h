#pragma once

#include <cstdint>

namespace corvane {

// Bytes that carry the pixels of one stored row: ceil(width x bitDepth / 8).
inline std::uint64_t RowDataBytes(std::int32_t width, std::int32_t bitDepth) {
    return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitDepth) + 7) / 8;
}

// Stored row size: the row's data bytes padded with zeros to a multiple of 4.
inline std::uint64_t StoredRowBytes(std::int32_t width, std::int32_t bitDepth) {
    return (RowDataBytes(width, bitDepth) + 3) / 4 * 4;
}

// Bytes the colour table (1, 4, 8 bits) or the 16-bit masks take in a written file.
inline std::uint64_t WrittenTableBytes(std::int32_t bitDepth) {
    switch (bitDepth) {
        case 1: return 4u * 2u;
        case 4: return 4u * 16u;
        case 8: return 4u * 256u;
        case 16: return 12u;
        default: return 0u;
    }
}

}  // namespace corvane
