#pragma once

#include <cstdint>
#include <optional>

#include <corvane/bmp_headers.h>
#include <corvane/file_check.h>

#include "checked_math.h"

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

// The length of the file a save or flip writes for a picture of this size and depth: the 54 header
// bytes, the depth's whole colour table or masks, and the rows. None beyond 64 bits; a BMP file
// holds at most 2^32 - 1 bytes, so a longer one cannot be written.
inline std::optional<std::uint64_t> WrittenFileBytes(std::int32_t width, std::int32_t height, std::int32_t bitDepth) {
    const auto pixelBytes = CheckedMultiply(StoredRowBytes(width, bitDepth), static_cast<std::uint64_t>(height));
    if (!pixelBytes) return std::nullopt;
    return CheckedAdd(kHeadersBytes + WrittenTableBytes(bitDepth), *pixelBytes);
}

// Rows the headers promise that a file of `fileLength` bytes from the picture's start does not hold
// whole; 0 for a refused layout or an unknown length.
std::uint64_t MissingRows(const StoredLayout& layout, std::optional<std::uint64_t> fileLength);

}  // namespace corvane
