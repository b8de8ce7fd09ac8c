// The public row members: checks of the row and the buffer, then the row codec on a one-row block.
#include <algorithm>
#include <cstdint>

#include <corvane/bmp_image.h>

#include "bmp_layout.h"
#include "codec_columns.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"

namespace corvane {

namespace {

bool BufferHolds(int bufferSize, int width, int bitsPerPixel) {
    // A negative size is refused; the row's data bytes are compared as 64-bit, so a wide row
    // cannot overflow an int.
    return bufferSize >= 0 && RowDataBytes(width, bitsPerPixel) <= static_cast<std::uint64_t>(bufferSize);
}

// A block of a single grid row, so the block codec serves the one-row members.
StoredRowBlock OneRow(int row) { return StoredRowBlock{0, row, 1}; }

bool RowInRange(const BmpImage& image, int row) { return row >= 0 && row < image.Height(); }

// Indexed rows land on the nearest row of the grid; true-colour rows outside it are refused.
bool DecodeRow(BmpImage& image, int depth, const std::uint8_t* buffer, int bufferSize, int row) {
    if (!BufferHolds(bufferSize, image.Width(), depth)) return false;
    if (depth > 8 && !RowInRange(image, row)) return false;
    // DecodeRowBlock takes a 16-bit decoder, but no public row member offers 16 bits, so default
    // masks suffice.
    const SixteenBitDecoder unusedDecoder{SixteenBitMasks{}};
    // Only indexed depths get here with a row outside the grid; with height 10, row -3 becomes 0
    // and row 15 becomes 9.
    const int nearestRow = std::clamp(row, 0, image.Height() - 1);
    const CodecTable table(image);
    // Passes TrueColorAlpha::Kept, where the file reader passes SetToZero.
    DecodeRowBlock(ColumnsOf(image, table), depth, buffer, OneRow(nearestRow), unusedDecoder, TrueColorAlpha::Kept);
    return true;
}

bool EncodeRow(const BmpImage& image, int depth, std::uint8_t* buffer, int bufferSize, int row) {
    // Encoding refuses any row outside the grid, whatever the depth.
    if (!RowInRange(image, row) || !BufferHolds(bufferSize, image.Width(), depth)) return false;
    const CodecTable table(image);
    // No nearest-index memo is passed for a single row.
    EncodeRowBlock(ColumnsOf(image, table), depth, buffer, OneRow(row), nullptr);
    return true;
}

}  // namespace

// The member's fixed depth, not the image's BitDepth, decides how the buffer is read.
bool BmpImage::DecodeRow1(const std::uint8_t* buffer, int bufferSize, int row) {
    return DecodeRow(*this, 1, buffer, bufferSize, row);
}
bool BmpImage::DecodeRow4(const std::uint8_t* buffer, int bufferSize, int row) {
    return DecodeRow(*this, 4, buffer, bufferSize, row);
}
bool BmpImage::DecodeRow8(const std::uint8_t* buffer, int bufferSize, int row) {
    return DecodeRow(*this, 8, buffer, bufferSize, row);
}
bool BmpImage::DecodeRow24(const std::uint8_t* buffer, int bufferSize, int row) {
    return DecodeRow(*this, 24, buffer, bufferSize, row);
}
bool BmpImage::DecodeRow32(const std::uint8_t* buffer, int bufferSize, int row) {
    return DecodeRow(*this, 32, buffer, bufferSize, row);
}

// As with decoding, the member's depth, not the image's, decides the buffer's layout.
bool BmpImage::EncodeRow1(std::uint8_t* buffer, int bufferSize, int row) const {
    return EncodeRow(*this, 1, buffer, bufferSize, row);
}
bool BmpImage::EncodeRow4(std::uint8_t* buffer, int bufferSize, int row) const {
    return EncodeRow(*this, 4, buffer, bufferSize, row);
}
bool BmpImage::EncodeRow8(std::uint8_t* buffer, int bufferSize, int row) const {
    return EncodeRow(*this, 8, buffer, bufferSize, row);
}
bool BmpImage::EncodeRow24(std::uint8_t* buffer, int bufferSize, int row) const {
    return EncodeRow(*this, 24, buffer, bufferSize, row);
}
bool BmpImage::EncodeRow32(std::uint8_t* buffer, int bufferSize, int row) const {
    return EncodeRow(*this, 32, buffer, bufferSize, row);
}

}  // namespace corvane
