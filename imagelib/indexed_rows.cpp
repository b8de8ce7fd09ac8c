#include <cstdint>

#include "bmp_image.h"

namespace corvane {

namespace {

// Bytes that carry `width` pixels packed `pixelsPerByte` to a byte.
std::int64_t PackedBytes(int width, int pixelsPerByte) {
    return (static_cast<std::int64_t>(width) + pixelsPerByte - 1) / pixelsPerByte;
}

bool BufferHoldsPacked(int bufferSize, int width, int pixelsPerByte) {
    return bufferSize >= 0 && PackedBytes(width, pixelsPerByte) <= bufferSize;
}

// Index of pixel `k` (0 = first) of a byte of packed `bitsPerPixel`-bit indexes, first pixel highest.
int UnpackIndex(std::uint8_t byte, int k, int bitsPerPixel) {
    const int shift = 8 - bitsPerPixel * (k + 1);
    return (byte >> shift) & ((1 << bitsPerPixel) - 1);
}

}  // namespace

bool BmpImage::DecodeRow8(const std::uint8_t* buffer, int bufferSize, int row) {
    if (!BufferHoldsPacked(bufferSize, width, 1)) return false;
    for (int column = 0; column < width; ++column) PixelAt(column, row) = GetColor(buffer[column]);
    return true;
}

bool BmpImage::DecodeRow4(const std::uint8_t* buffer, int bufferSize, int row) {
    if (!BufferHoldsPacked(bufferSize, width, 2)) return false;
    for (int column = 0; column < width; ++column) {
        PixelAt(column, row) = GetColor(UnpackIndex(buffer[column / 2], column % 2, 4));
    }
    return true;
}

bool BmpImage::DecodeRow1(const std::uint8_t* buffer, int bufferSize, int row) {
    if (!BufferHoldsPacked(bufferSize, width, 8)) return false;
    for (int column = 0; column < width; ++column) {
        PixelAt(column, row) = GetColor(UnpackIndex(buffer[column / 8], column % 8, 1));
    }
    return true;
}

bool BmpImage::EncodeRow8(std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHoldsPacked(bufferSize, width, 1)) return false;
    for (int column = 0; column < width; ++column) buffer[column] = NearestColorIndex(columns[column][row]);
    return true;
}

namespace {

// Packs the indexes of one row, first pixel in the highest bits; a byte is the sum of its pixels'
// indexes times their positional weights, and only its low 8 bits are stored.
template <typename IndexOf>
void PackRow(std::uint8_t* buffer, int width, int bitsPerPixel, IndexOf indexOf) {
    const int pixelsPerByte = 8 / bitsPerPixel;
    for (int firstColumn = 0; firstColumn < width; firstColumn += pixelsPerByte) {
        unsigned sum = 0;
        for (int k = 0; k < pixelsPerByte && firstColumn + k < width; ++k) {
            const int weight = 1 << (8 - bitsPerPixel * (k + 1));
            sum += static_cast<unsigned>(indexOf(firstColumn + k) * weight);
        }
        buffer[firstColumn / pixelsPerByte] = static_cast<std::uint8_t>(sum);
    }
}

}  // namespace

bool BmpImage::EncodeRow4(std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHoldsPacked(bufferSize, width, 2)) return false;
    PackRow(buffer, width, 4, [&](int column) { return int{NearestColorIndex(columns[column][row])}; });
    return true;
}

bool BmpImage::EncodeRow1(std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHoldsPacked(bufferSize, width, 8)) return false;
    PackRow(buffer, width, 1, [&](int column) { return int{NearestColorIndex(columns[column][row])}; });
    return true;
}

}  // namespace corvane
