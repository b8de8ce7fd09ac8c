


// Moving blocks of stored rows into and out of the column-by-column pixel grid. Each column's
// pixels of a block lie next to each other in the grid, so the grid is walked in runs instead of
// one pixel per column per row; the result is the same as converting row by row with the row
// codecs.
#include "row_blocks.h"

#include <array>

#include "allocation.h"
#include "bmp_image.h"
#include "byte_io.h"
#include "nearest_index_memo.h"
#include "sixteen_bit_pixels.h"

namespace corvane {

namespace {

constexpr std::size_t kBlockBytes = 1u << 20;
constexpr std::size_t kMostRows = 64;
constexpr std::size_t kRowGap = 64;  // one cache line between stored rows in the buffer
constexpr std::size_t kStreamBufferBytes = 1u << 18;

// Calls convert(storedRow, column, pixel) for every pixel of the block, column by column, each
// column's pixels from the top of the block down.
// Columns are taken `kGroup` at a time, so that each stored row receives or gives several
// neighbouring pixels at once.
template <int kGroup = 4, typename Byte, typename Convert>
void ForEachPixelOfBlock(Pixel* const* columns, int width, Byte* bytes, const StoredRowBlock& block, Convert convert) {
    const int topRow = block.firstRow - block.rowCount + 1;
    int column = 0;
    for (; column + kGroup <= width; column += kGroup) {
        Pixel* group[kGroup];
        for (int member = 0; member < kGroup; ++member) group[member] = columns[column + member] + topRow;
        for (int stored = block.rowCount - 1, offset = 0; stored >= 0; --stored, ++offset) {
            Byte* row = bytes + static_cast<std::size_t>(stored) * block.rowStride;
            for (int member = 0; member < kGroup; ++member) convert(row, column + member, group[member][offset]);
        }
    }
    for (; column < width; ++column) {
        Pixel* pixel = columns[column] + topRow;
        for (int stored = block.rowCount - 1; stored >= 0; --stored, ++pixel) {
            convert(bytes + static_cast<std::size_t>(stored) * block.rowStride, column, *pixel);
        }
    }
}

// Like ForEachPixelOfBlock with groups of four, for conversions that handle four neighbouring pixels
// of a stored row in one step: convertFour(storedRow, firstColumn, pixel0, pixel1, pixel2, pixel3);
// the columns left over at the right take convertOne.
template <typename Byte, typename ConvertFour, typename ConvertOne>
void ForEachFourPixelsOfBlock(Pixel* const* columns, int width, Byte* bytes, const StoredRowBlock& block,
                              ConvertFour convertFour, ConvertOne convertOne) {
    const int topRow = block.firstRow - block.rowCount + 1;
    const int groupedWidth = width - width % 4;
    for (int column = 0; column < groupedWidth; column += 4) {
        Pixel* const first = columns[column] + topRow;
        Pixel* const second = columns[column + 1] + topRow;
        Pixel* const third = columns[column + 2] + topRow;
        Pixel* const fourth = columns[column + 3] + topRow;
        for (int stored = block.rowCount - 1, offset = 0; stored >= 0; --stored, ++offset) {
            Byte* row = bytes + static_cast<std::size_t>(stored) * block.rowStride;
            convertFour(row, column, first[offset], second[offset], third[offset], fourth[offset]);
        }
    }
    for (int column = groupedWidth; column < width; ++column) {
        Pixel* pixel = columns[column] + topRow;
        for (int stored = block.rowCount - 1; stored >= 0; --stored, ++pixel) {
            convertOne(bytes + static_cast<std::size_t>(stored) * block.rowStride, column, *pixel);
        }
    }
}

// A pixel as the little-endian word blue | green << 8 | red << 16 | alpha << 24.
std::uint32_t PixelWord(const Pixel& pixel) { return LoadLittleEndian32(&pixel.blue); }
void SetPixelWord(Pixel& pixel, std::uint32_t word) { StoreLittleEndian32(&pixel.blue, word); }

// Four 24-bit pixels are twelve bytes, read and written as three little-endian words; alpha
// becomes 0 as in a new grid.
void UnpackFour24(const std::uint8_t* source, Pixel& first, Pixel& second, Pixel& third, Pixel& fourth) {
    const std::uint32_t word0 = LoadLittleEndian32(source);
    const std::uint32_t word1 = LoadLittleEndian32(source + 4);
    const std::uint32_t word2 = LoadLittleEndian32(source + 8);
    SetPixelWord(first, word0 & 0xFFFFFFu);
    SetPixelWord(second, (word0 >> 24) | ((word1 & 0xFFFFu) << 8));
    SetPixelWord(third, (word1 >> 16) | ((word2 & 0xFFu) << 16));
    SetPixelWord(fourth, word2 >> 8);
}

void PackFour24(std::uint8_t* target, const Pixel& first, const Pixel& second, const Pixel& third, const Pixel& fourth) {
    const std::uint32_t pixel0 = PixelWord(first);
    const std::uint32_t pixel1 = PixelWord(second);
    const std::uint32_t pixel2 = PixelWord(third);
    const std::uint32_t pixel3 = PixelWord(fourth);
    StoreLittleEndian32(target, (pixel0 & 0xFFFFFFu) | (pixel1 << 24));
    StoreLittleEndian32(target + 4, ((pixel1 >> 8) & 0xFFFFu) | (pixel2 << 16));
    StoreLittleEndian32(target + 8, ((pixel2 >> 16) & 0xFFu) | (pixel3 << 8));
}

using Palette = std::array<Pixel, 256>;

// Index k of a packed row at `bitsPerPixel` bits, the first pixel in the highest bits of a byte.
template <int bitsPerPixel>
int PackedIndex(const std::uint8_t* row, int column) {
    constexpr int pixelsPerByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (column % pixelsPerByte + 1);
    return (row[column / pixelsPerByte] >> shift) & ((1 << bitsPerPixel) - 1);
}

// Adds an index into its byte of a packed row; the first pixel of a byte starts the sum afresh.
template <int bitsPerPixel>
void PackIndex(std::uint8_t* row, int column, std::uint8_t index) {
    constexpr int pixelsPerByte = 8 / bitsPerPixel;
    const int position = column % pixelsPerByte;
    const auto weighted = static_cast<std::uint8_t>(index << (8 - bitsPerPixel * (position + 1)));
    std::uint8_t& byte = row[column / pixelsPerByte];
    byte = static_cast<std::uint8_t>(position == 0 ? weighted : byte + weighted);
}

}  // namespace

RowBlockBuffer::RowBlockBuffer(std::size_t storedRowBytes, int height)
    : rowBytes(storedRowBytes), rowStride(storedRowBytes + kRowGap), rowsPerBlock(1) {
    std::size_t rows = kBlockBytes / rowStride;
    if (rows > kMostRows) rows = kMostRows;
    if (rows > static_cast<std::size_t>(height)) rows = static_cast<std::size_t>(height);
    if (rows < 1) rows = 1;
    rowsPerBlock = static_cast<int>(rows);
    // Zeroed once: the encoders write only the bytes that carry pixels, so padding stays zero.
    bytes = TryAllocateArray<std::uint8_t>(static_cast<std::uint64_t>(rowStride) * rows, true);
}

int RowBlockBuffer::ReadRows(std::FILE* file, int rowCount, std::size_t& partialBytes) {
    partialBytes = 0;
    for (int stored = 0; stored < rowCount; ++stored) {
        const std::size_t arrived = std::fread(bytes.get() + static_cast<std::size_t>(stored) * rowStride, 1, rowBytes, file);
        if (arrived != rowBytes) {
            partialBytes = arrived;
            return stored;
        }
    }
    return rowCount;
}

bool RowBlockBuffer::WriteRows(std::FILE* file, int rowCount) const {
    for (int stored = 0; stored < rowCount; ++stored) {
        if (std::fwrite(bytes.get() + static_cast<std::size_t>(stored) * rowStride, 1, rowBytes, file) != rowBytes) return false;
    }
    return true;
}

void UseLargeStreamBuffer(std::FILE* file) { std::setvbuf(file, nullptr, _IOFBF, kStreamBufferBytes); }

void BmpImage::DecodeRowBlock(const std::uint8_t* bytes, const StoredRowBlock& block) {
    const std::uint8_t* rows = bytes;
    Palette palette{};
    if (bitDepth <= 8) {
        for (int index = 0; index < 256; ++index) palette[static_cast<std::size_t>(index)] = GetColor(index);
    }
    switch (bitDepth) {
        case 1:
            ForEachPixelOfBlock(columns, width, rows, block, [&](const std::uint8_t* row, int column, Pixel& pixel) {
                pixel = palette[static_cast<std::size_t>(PackedIndex<1>(row, column))];
            });
            break;
        case 4:
            ForEachPixelOfBlock(columns, width, rows, block, [&](const std::uint8_t* row, int column, Pixel& pixel) {
                pixel = palette[static_cast<std::size_t>(PackedIndex<4>(row, column))];
            });
            break;
        case 8:
            ForEachPixelOfBlock(columns, width, rows, block, [&](const std::uint8_t* row, int column, Pixel& pixel) {
                pixel = palette[row[column]];
            });
            break;
        case 24:
            ForEachFourPixelsOfBlock(
                columns, width, rows, block,
                [](const std::uint8_t* row, int column, Pixel& first, Pixel& second, Pixel& third, Pixel& fourth) {
                    UnpackFour24(row + 3 * column, first, second, third, fourth);
                },
                [](const std::uint8_t* row, int column, Pixel& pixel) {
                    const std::uint8_t* source = row + 3 * column;
                    pixel = Pixel{source[0], source[1], source[2], 0};  // alpha as a new grid has it
                });
            break;
        case 32:
            ForEachPixelOfBlock(columns, width, rows, block, [](const std::uint8_t* row, int column, Pixel& pixel) {
                const std::uint8_t* source = row + 4 * column;
                pixel = Pixel{source[0], source[1], source[2], source[3]};
            });
            break;
        default:
            break;
    }
}

void BmpImage::DecodeSixteenBitBlock(const std::uint8_t* bytes, const StoredRowBlock& block,
                                     const SixteenBitDecoder& decoder) {
    ForEachPixelOfBlock<1>(columns, width, bytes, block,
                        [&](const std::uint8_t* row, int column, Pixel& pixel) {
                            pixel.alpha = 0;  // as a new grid has it
                            decoder.Apply(LoadLittleEndian16(row + 2 * column), pixel);
                        });
}

void BmpImage::EncodeRowBlock(std::uint8_t* bytes, const StoredRowBlock& block, NearestIndexMemo& memo) const {
    switch (bitDepth) {
        case 1:
            ForEachPixelOfBlock<1>(columns, width, bytes, block, [&](std::uint8_t* row, int column, const Pixel& pixel) {
                PackIndex<1>(row, column, memo.IndexOf(pixel));
            });
            break;
        case 4:
            ForEachPixelOfBlock<1>(columns, width, bytes, block, [&](std::uint8_t* row, int column, const Pixel& pixel) {
                PackIndex<4>(row, column, memo.IndexOf(pixel));
            });
            break;
        case 8:
            ForEachPixelOfBlock(columns, width, bytes, block, [&](std::uint8_t* row, int column, const Pixel& pixel) {
                row[column] = memo.IndexOf(pixel);
            });
            break;
        case 16:
            ForEachPixelOfBlock(columns, width, bytes, block, [](std::uint8_t* row, int column, const Pixel& pixel) {
                StoreLittleEndian16(row + 2 * column, PackWord565(pixel));
            });
            break;
        case 24:
            ForEachFourPixelsOfBlock(
                columns, width, bytes, block,
                [](std::uint8_t* row, int column, const Pixel& first, const Pixel& second, const Pixel& third,
                   const Pixel& fourth) { PackFour24(row + 3 * column, first, second, third, fourth); },
                [](std::uint8_t* row, int column, const Pixel& pixel) {
                    std::uint8_t* target = row + 3 * column;
                    target[0] = pixel.blue;
                    target[1] = pixel.green;
                    target[2] = pixel.red;
                });
            break;
        case 32:
            ForEachPixelOfBlock(columns, width, bytes, block, [](std::uint8_t* row, int column, const Pixel& pixel) {
                std::uint8_t* target = row + 4 * column;
                target[0] = pixel.blue;
                target[1] = pixel.green;
                target[2] = pixel.red;
                target[3] = pixel.alpha;
            });
            break;
        default:
            break;
    }
}

}  // namespace corvane
