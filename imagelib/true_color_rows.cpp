/*
 * Copies one row of 24- or 32-bit pixels between a byte buffer and the image, whose pixels are
 * stored as columns[column][row]. Decoding reads the bytes as blue, green, red, with alpha as a
 * fourth byte at 32 bits, and encoding writes them back in the same order. Each method first
 * checks the row and the buffer length, and on failure answers false before touching either side.
 */
#include <cstdint>

#include "bmp_image.h"

namespace corvane {

namespace {

bool BufferHolds(int bufferSize, int width, int bytesPerPixel) {
    // The product is computed in 64 bits so that a large width cannot overflow int. No row padding
    // is required: width 5 at 3 bytes needs only 15.
    return bufferSize >= 0 && static_cast<std::int64_t>(width) * bytesPerPixel <= bufferSize;
}

}  // namespace

bool BmpImage::DecodeRow24(const std::uint8_t* buffer, int bufferSize, int row) {
    if (!RowInRange(row) || !BufferHolds(bufferSize, width, 3)) return false;
    for (int column = 0; column < width; ++column, buffer += 3) {
        // Only the three colour channels are set, so the pixel keeps its earlier alpha.
        Pixel& pixel = columns[column][row];
        pixel.blue = buffer[0];
        pixel.green = buffer[1];
        pixel.red = buffer[2];
    }
    return true;
}

bool BmpImage::DecodeRow32(const std::uint8_t* buffer, int bufferSize, int row) {
    if (!RowInRange(row) || !BufferHolds(bufferSize, width, 4)) return false;
    for (int column = 0; column < width; ++column, buffer += 4) {
        columns[column][row] = Pixel{buffer[0], buffer[1], buffer[2], buffer[3]};
    }
    return true;
}

bool BmpImage::EncodeRow24(std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHolds(bufferSize, width, 3)) return false;
    for (int column = 0; column < width; ++column, buffer += 3) {
        const Pixel& pixel = columns[column][row];
        buffer[0] = pixel.blue;
        buffer[1] = pixel.green;
        buffer[2] = pixel.red;
    }
    return true;
}

bool BmpImage::EncodeRow32(std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHolds(bufferSize, width, 4)) return false;
    for (int column = 0; column < width; ++column, buffer += 4) {
        const Pixel& pixel = columns[column][row];
        buffer[0] = pixel.blue;
        buffer[1] = pixel.green;
        buffer[2] = pixel.red;
        buffer[3] = pixel.alpha;
    }
    return true;
}

}  // namespace corvane
