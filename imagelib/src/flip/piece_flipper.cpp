/*
 * Flips rows too long for one block, converting and writing each output row in pieces of at most
 * pixelsPerPiece pixels. PiecePixels sizes the pieces. The constructor allocates one piece's
 * colour buffer, output buffer and, at 32 bits only, alpha buffer, which Allocated must confirm
 * before WriteRows runs. WriteRows walks the output rows in stored order and has ConvertPiece read
 * each piece's source bytes and convert them. It then writes the piece, and after the last piece
 * the row's padding.
 */
#include "piece_flipper.h"

#include <algorithm>

#include "allocation.h"

namespace corvane {

std::size_t PiecePixels(const StoredLayout& layout, std::uint64_t blockBytes) {
    const auto depth = static_cast<std::uint64_t>(layout.bitDepth);
    // Below 8 bits a byte holds several pixels: 8 at 1 bit, 2 at 4 bits. From 8 bits up a byte
    // never holds more than one.
    const std::uint64_t pixelsPerByte = depth < 8 ? 8 / depth : 1;
    // Pixels whose bits fit the block, rounded down to whole bytes of pixels and never fewer than
    // one byte's worth. For example, 3 bytes at 4 bits gives 6 pixels, while 0 bytes at 1 bit
    // still gives 8.
    const std::uint64_t fitting = std::max(blockBytes * 8 / depth / pixelsPerByte * pixelsPerByte, pixelsPerByte);
    return static_cast<std::size_t>(std::min(fitting, static_cast<std::uint64_t>(layout.width)));
}

PieceFlipper::PieceFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
                           FlipDirection direction, std::size_t piecePixels)
    : reader(rowReader),
      layout(fileLayout),
      converter(rowConverter),
      vertical(direction == FlipDirection::TopToBottom || direction == FlipDirection::Both),
      mirrored(direction == FlipDirection::LeftToRight || direction == FlipDirection::Both),
      pixelsPerPiece(piecePixels),
      color(TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels) + 4)),
      alpha(layout.bitDepth == 32 ? TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels)) : nullptr),
      output(TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels) + 4)) {}

WayOutcome PieceFlipper::WriteRows(std::FILE* target, WayOutcome readFailure) {
    const auto width = static_cast<std::size_t>(layout.width);
    const std::size_t dataBytes = PieceBytes(width);
    const std::uint8_t padding[4] = {0, 0, 0, 0};
    // The padding array holds four zero bytes, so a row's stored bytes may exceed its pixel bytes
    // by at most four.
    const std::size_t paddingBytes = static_cast<std::size_t>(layout.rowBytes) - dataBytes;
    for (int row = 0; row < layout.height; ++row) {
        // For a vertical flip the colours of output row r come from stored row height - 1 - r; at
        // height 5, row 0 reads row 4.
        const int colorRow = vertical ? layout.height - 1 - row : row;
        for (std::size_t firstPixel = 0; firstPixel < width; firstPixel += pixelsPerPiece) {
            // The last piece takes what remains: width 10 with 4 pixels a piece gives 4, 4 and 2.
            const std::size_t count = std::min(pixelsPerPiece, width - firstPixel);
            if (!ConvertPiece(colorRow, row, firstPixel, count)) return readFailure;
            const std::size_t length = PieceBytes(count);
            if (std::fwrite(output.get(), 1, length, target) != length) return WayOutcome::OutputFailed;
        }
        if (std::fwrite(padding, 1, paddingBytes, target) != paddingBytes) return WayOutcome::OutputFailed;
    }
    return WayOutcome::Flipped;
}

// Bits are counted in 64 bits: a row holds fewer than 2^31 bytes, but more bits than a 32-bit
// size can count.
std::size_t PieceFlipper::PieceBytes(std::size_t pixels) const {
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(pixels) * static_cast<std::uint64_t>(layout.bitDepth) + 7) / 8);
}

// Output pixels `firstPixel` to `firstPixel + count` of output row `row`.
bool PieceFlipper::ConvertPiece(int colorRow, int row, std::size_t firstPixel, std::size_t count) {
    // A row the reader reports as written white is filled by the converter without any bytes being
    // read.
    if (reader.IsWrittenWhite(colorRow)) {
        converter.ConvertWhitePixels(count, output.get());
        return true;
    }
    const auto depth = static_cast<std::size_t>(layout.bitDepth);
    // Mirrored, the piece comes from the same number of pixels counted from the row's right end.
    // With width 10, first 0 and count 4, source pixels 6 to 9 are read.
    const std::size_t sourcePixel = mirrored ? static_cast<std::size_t>(layout.width) - firstPixel - count : firstPixel;
    const auto firstByte = static_cast<std::size_t>(static_cast<std::uint64_t>(sourcePixel) * depth / 8);
    // At 1 and 4 bits the source may start inside a byte, and skipped counts the pixels before it
    // there. At 4 bits with sourcePixel 7, firstByte is 3, skipped is 1, and PieceBytes(1 + count)
    // bytes are read.
    const std::size_t skipped = depth < 8 ? sourcePixel % (8 / depth) : 0;
    if (!reader.Read(colorRow, firstByte, PieceBytes(skipped + count), color.get())) return false;
    // Alpha bytes come from the output row itself at the unmirrored pixels, four bytes per pixel,
    // while the colours may come from another row.
    if (alpha && !reader.Read(row, 4 * firstPixel, 4 * count, alpha.get())) return false;
    converter.ConvertPixels(color.get(), skipped, alpha ? alpha.get() : color.get(), count, mirrored, output.get());
    return true;
}

}  // namespace corvane
