#pragma once

#include <cstdint>

// Threads: the records are plain values. A record's SwapByteOrder changes that record alone; the
// swaps of values keep no state.

namespace corvane {

inline constexpr std::uint16_t kBmpSignature = 19778;  // the bytes "BM"

// The values of biCompression, as the file stores them, each with the format's own name for it.
// <windows.h> defines those names as macros, so the constants here are named differently.
inline constexpr std::uint32_t kCompressionRgb = 0;        // BI_RGB: uncompressed rows
inline constexpr std::uint32_t kCompressionRle8 = 1;       // BI_RLE8: run-length, 8 bits per pixel
inline constexpr std::uint32_t kCompressionRle4 = 2;       // BI_RLE4: run-length, 4 bits per pixel
inline constexpr std::uint32_t kCompressionBitFields = 3;  // BI_BITFIELDS: colour masks follow the header

inline constexpr int kFileHeaderBytes = 14;
inline constexpr int kInfoHeaderBytes = 40;
inline constexpr int kHeadersBytes = kFileHeaderBytes + kInfoHeaderBytes;  // 54
inline constexpr std::int32_t kDefaultPelsPerMeter = 3780;                 // 96 dots per inch

// The 14-byte file header. Fields the constructor leaves unset start at 0.
struct BmpFileHeader {
    std::uint16_t bfType = kBmpSignature;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;

    // Reverses the bytes of every field (little-endian file values on a big-endian host).
    void SwapByteOrder();
};

// The 40-byte info header. Fields the constructor leaves unset start at 0.
struct BmpInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = kCompressionRgb;  // the file's value: one of kCompression*, or another
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = kDefaultPelsPerMeter;
    std::int32_t biYPelsPerMeter = kDefaultPelsPerMeter;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    // Reverses the bytes of every field.
    void SwapByteOrder();
};

// The value with its bytes in reverse order.
std::uint16_t SwapBytes16(std::uint16_t value);
std::uint32_t SwapBytes32(std::uint32_t value);

}  // namespace corvane
