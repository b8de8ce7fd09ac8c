// The public row members: checks of the row and the buffer, then the row codec on a one-row block.
#include <cstdint>

#include "bmp_image.h"
#include "bmp_layout.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"

namespace corvane {

namespace {

// A negative size is refused before the cast, so it cannot wrap to a huge unsigned value; the
// buffer must hold at least RowDataBytes for `width` pixels at that depth.
bool BufferHolds(int bufferSize, int width, int bitsPerPixel) {
    return bufferSize >= 0 && RowDataBytes(width, bitsPerPixel) <= static_cast<std::uint64_t>(bufferSize);
}

// A stride of 0 suffices because a one-row block never steps to a second stored row; with rowCount
// 1 the top row is `row` itself.
StoredRowBlock OneRow(int row) { return StoredRowBlock{0, row, 1}; }

}  // namespace

// Indexed rows land on the nearest row of the grid; true-colour rows outside it are refused.
bool BmpImage::DecodeRow(int depth, const std::uint8_t* buffer, int bufferSize, int row) {
    if (!BufferHolds(bufferSize, width, depth)) return false;
    // Only depths above 8 are refused outside the grid; indexed rows go on to ClampRow, so a row
    // of -3 lands on row 0.
    if (depth > 8 && !RowInRange(row)) return false;
    // The call needs a 16-bit decoder, but none of the wrappers below passes depth 16.
    const SixteenBitDecoder unusedDecoder{SixteenBitMasks{}};
    DecodeRowBlock(*this, depth, buffer, OneRow(ClampRow(row)), unusedDecoder, TrueColorAlpha::Kept);
    return true;
}

// Unlike DecodeRow, encoding refuses an out-of-range row at every depth, indexed ones included.
bool BmpImage::EncodeRow(int depth, std::uint8_t* buffer, int bufferSize, int row) const {
    if (!RowInRange(row) || !BufferHolds(bufferSize, width, depth)) return false;
    EncodeRowBlock(*this, depth, buffer, OneRow(row), nullptr);
    return true;
}

// Each wrapper only fixes the depth for the shared checks and codec.
bool BmpImage::DecodeRow1(const std::uint8_t* buffer, int bufferSize, int row) { return DecodeRow(1, buffer, bufferSize, row); }
bool BmpImage::DecodeRow4(const std::uint8_t* buffer, int bufferSize, int row) { return DecodeRow(4, buffer, bufferSize, row); }
bool BmpImage::DecodeRow8(const std::uint8_t* buffer, int bufferSize, int row) { return DecodeRow(8, buffer, bufferSize, row); }
bool BmpImage::DecodeRow24(const std::uint8_t* buffer, int bufferSize, int row) { return DecodeRow(24, buffer, bufferSize, row); }
bool BmpImage::DecodeRow32(const std::uint8_t* buffer, int bufferSize, int row) { return DecodeRow(32, buffer, bufferSize, row); }

bool BmpImage::EncodeRow1(std::uint8_t* buffer, int bufferSize, int row) const { return EncodeRow(1, buffer, bufferSize, row); }
bool BmpImage::EncodeRow4(std::uint8_t* buffer, int bufferSize, int row) const { return EncodeRow(4, buffer, bufferSize, row); }
bool BmpImage::EncodeRow8(std::uint8_t* buffer, int bufferSize, int row) const { return EncodeRow(8, buffer, bufferSize, row); }
bool BmpImage::EncodeRow24(std::uint8_t* buffer, int bufferSize, int row) const { return EncodeRow(24, buffer, bufferSize, row); }
bool BmpImage::EncodeRow32(std::uint8_t* buffer, int bufferSize, int row) const { return EncodeRow(32, buffer, bufferSize, row); }

}  // namespace corvane
