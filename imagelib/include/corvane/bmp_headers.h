#pragma once

#include <cstdint>

namespace corvane {

inline constexpr std::uint16_t kBmpSignature = 19778;  // the bytes "BM"
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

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
    std::uint32_t biCompression = BI_RGB;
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
