#include "sixteen_bit_pixels.h"

#include <algorithm>
#include <bit>

#include "allocation.h"
#include "bmp_image.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "row_blocks.h"

namespace corvane {

ColorField::ColorField(std::uint16_t fieldMask) : mask(fieldMask) {
    if (mask == 0) return;
    lowestBit = std::countr_zero(mask);
    const int bitCount = 16 - std::countl_zero(mask) - lowestBit;
    widenBy = bitCount <= 8 ? 8 - bitCount : 0;
    narrowBy = bitCount > 8 ? bitCount - 8 : 0;
}

SixteenBitMasks ReadSixteenBitMasks(std::FILE* file) {
    SixteenBitMasks masks;
    for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
        std::uint8_t upperBytes[2];
        ReadLittleEndian16(file, *mask);
        ReadFully(upperBytes, 2, 1, file);
    }
    return masks;
}

// Once the data ends, every later pixel repeats the last complete word; when no word was read at
// all the pixels stay white.
bool BmpImage::ReadSixteenBitRows(std::FILE* file, const SixteenBitMasks& masks, int& unreadRows) {
    const SixteenBitDecoder decoder(masks);

    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(width, 16)), height);
    if (!buffer.Allocated()) return false;
    const StoredRowBlock layout = buffer.Block(0, 0);
    bool haveWord = false;
    std::uint16_t lastWord = 0;
    for (int row = height - 1; row >= 0;) {
        const int wanted = row + 1 < buffer.RowsPerBlock() ? row + 1 : buffer.RowsPerBlock();
        std::size_t partialBytes = 0;
        const int completeRows = buffer.ReadRows(file, wanted, partialBytes);
        if (completeRows > 0) {
            DecodeSixteenBitBlock(buffer.Bytes(), buffer.Block(row, completeRows), decoder);
            const std::uint8_t* lastRow = buffer.Bytes() + layout.rowStride * static_cast<std::size_t>(completeRows - 1);
            lastWord = LoadLittleEndian16(lastRow + 2 * static_cast<std::size_t>(width - 1));
            haveWord = true;
            row -= completeRows;
            unreadRows = row + 1;
        }
        if (completeRows == wanted) continue;

        // The data ends inside this stored row: its complete words are used, then the last one repeats.
        const std::uint8_t* partialRow = buffer.Bytes() + layout.rowStride * static_cast<std::size_t>(completeRows);
        const int completeWords = static_cast<int>(std::min<std::size_t>(partialBytes / 2, static_cast<std::size_t>(width)));
        if (completeWords > 0) {
            WhitenTopRows(row + 1);
            for (int column = 0; column < completeWords; ++column) {
                lastWord = LoadLittleEndian16(partialRow + 2 * column);
                decoder.Apply(lastWord, columns[column][row]);
            }
            haveWord = true;
        }
        if (haveWord) {
            FillRowsWithWord(completeWords, row, lastWord, decoder);
            unreadRows = 0;
        }
        break;
    }
    return true;
}

// Gives the pixels of `row` from `firstColumn` on, and every pixel of the rows above it, the colour
// of `word`.
void BmpImage::FillRowsWithWord(int firstColumn, int row, std::uint16_t word, const SixteenBitDecoder& decoder) {
    Pixel color{0, 0, 0, 0};
    decoder.Apply(word, color);
    for (int column = 0; column < width; ++column) {
        const int lastRow = column >= firstColumn ? row : row - 1;
        std::fill_n(columns[column], lastRow + 1, color);
    }
}

}  // namespace corvane
