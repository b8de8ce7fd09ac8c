#include "sixteen_bit_pixels.h"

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
    bitCount = 16 - std::countl_zero(mask) - lowestBit;
}

std::uint8_t ColorField::Extract(std::uint16_t word) const {
    if (bitCount == 0) return 0;
    const unsigned field = static_cast<unsigned>(word & mask) >> lowestBit;
    if (bitCount <= 8) return static_cast<std::uint8_t>(field << (8 - bitCount));
    return static_cast<std::uint8_t>(field >> (bitCount - 8));
}

namespace {

// Each mask is the low 16 bits of a 4-byte value; one that cannot be read keeps its default.
SixteenBitMasks ReadMasks(std::FILE* file) {
    SixteenBitMasks masks;
    for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
        std::uint8_t upperBytes[2];
        ReadLittleEndian16(file, *mask);
        ReadFully(upperBytes, 2, 1, file);
    }
    return masks;
}

}  // namespace

// Once the data ends, every later pixel repeats the last complete word; when no word was read at
// all the pixels stay white.
bool BmpImage::ReadSixteenBitRows(std::FILE* file, std::uint32_t compression, std::uint64_t gap) {
    const SixteenBitMasks masks = compression == BI_RGB ? SixteenBitMasks{} : ReadMasks(file);
    SkipBytes(file, gap);
    const SixteenBitDecoder decoder(masks);

    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(width, 16));
    const int rowsPerBlock = RowsPerBlock(rowBytes, height);
    std::unique_ptr<std::uint8_t[]> buffer = TryAllocateArray<std::uint8_t>(rowBytes * static_cast<std::size_t>(rowsPerBlock));
    if (!buffer) return false;
    bool haveWord = false;
    std::uint16_t lastWord = 0;
    for (int row = height - 1; row >= 0;) {
        const int wanted = row + 1 < rowsPerBlock ? row + 1 : rowsPerBlock;
        const std::size_t bytesRead = std::fread(buffer.get(), 1, rowBytes * static_cast<std::size_t>(wanted), file);
        const int completeRows = static_cast<int>(bytesRead / rowBytes);
        if (completeRows > 0) {
            DecodeSixteenBitBlock(buffer.get(), StoredRowBlock{rowBytes, row, completeRows}, decoder);
            const std::uint8_t* lastRow = buffer.get() + rowBytes * static_cast<std::size_t>(completeRows - 1);
            lastWord = LoadLittleEndian16(lastRow + 2 * static_cast<std::size_t>(width - 1));
            haveWord = true;
            row -= completeRows;
        }
        if (completeRows == wanted) continue;

        // The data ends inside this stored row: its complete words are used, then the last one repeats.
        const std::uint8_t* partialRow = buffer.get() + rowBytes * static_cast<std::size_t>(completeRows);
        const int completeWords = static_cast<int>(std::min<std::size_t>((bytesRead % rowBytes) / 2, static_cast<std::size_t>(width)));
        for (int column = 0; column < completeWords; ++column) {
            lastWord = LoadLittleEndian16(partialRow + 2 * column);
            decoder.Apply(lastWord, columns[column][row]);
            haveWord = true;
        }
        if (haveWord) FillRowsWithWord(completeWords, row, lastWord, decoder);
        break;
    }
    return true;
}

// Gives the pixels of `row` from `firstColumn` on, and every pixel of the rows above it, the colour
// of `word`.
void BmpImage::FillRowsWithWord(int firstColumn, int row, std::uint16_t word, const SixteenBitDecoder& decoder) {
    Pixel color = kWhite;
    decoder.Apply(word, color);
    for (int column = 0; column < width; ++column) {
        const int lastRow = column >= firstColumn ? row : row - 1;
        for (int filled = 0; filled <= lastRow; ++filled) {
            columns[column][filled].red = color.red;
            columns[column][filled].green = color.green;
            columns[column][filled].blue = color.blue;
        }
    }
}

bool BmpImage::WriteSixteenBitRows(std::FILE* file) const {
    std::uint8_t maskBytes[12] = {};
    StoreLittleEndian16(maskBytes + 0, kWrittenMasks.red);
    StoreLittleEndian16(maskBytes + 4, kWrittenMasks.green);
    StoreLittleEndian16(maskBytes + 8, kWrittenMasks.blue);
    if (std::fwrite(maskBytes, 1, sizeof maskBytes, file) != sizeof maskBytes) return false;
    return WriteRows(file);
}

}  // namespace corvane
