

// The row codec: blocks of stored rows into and out of the column-by-column pixel grid, at every
// depth. Load and Save move many rows a block; the public row members move one.
#include "row_blocks.h"

#include <algorithm>
#include <array>

#include "allocation.h"
#include "block_sizes.h"
#include "byte_io.h"
#include "nearest_index_memo.h"
#include "palette.h"
#include "sixteen_bit_pixels.h"

namespace corvane {

namespace {

constexpr std::size_t kMostRows = 64;
constexpr std::size_t kRowGap = 64;  // one cache line between stored rows in the buffer

// Walks the pixels of a block column group by column group: for each group of `kGroup` neighbouring
// columns, each stored row of the block from the top of the block down, calls
// convertGroup(storedRow, firstColumn, group, offset), where group[k][offset] is the pixel of column
// firstColumn + k in that row. Each column's pixels of a block lie next to each other in the grid, so
// the grid is walked in runs. Columns left over at the right take convertOne(storedRow, column, pixel).
//
// The grid is column-major: columnAt(c) is column c's pixels, top row first. The buffer holds the
// block's stored rows bottom-up, so buffer row `stored` is image row firstRow - stored, and the top
// of the block, topRow = firstRow - rowCount + 1, is the last row in the buffer:
//
//        buffer (rows rowStride apart)               grid, columns c .. c+kGroup-1 (runs downwards)
//                                                      group[0]    group[1]   ...
//   stored rowCount-1  image row topRow      ---->  [offset 0]  [offset 0]       <- columnAt(c) + topRow
//   stored rowCount-2  image row topRow + 1  ---->  [offset 1]  [offset 1]
//        ...                                           ...         ...
//   stored 0           image row firstRow    ---->  [offset rowCount-1]           <- columnAt(c) + firstRow
//
// so group[k][offset] is the pixel of column c + k in image row topRow + offset, and `offset` grows
// as `stored` falls: one pass down each column's run while the buffer is read from its last row back.
template <int kGroup, typename ColumnAt, typename Byte, typename ConvertGroup, typename ConvertOne>
void ForEachPixelOfBlock(int width, ColumnAt columnAt, Byte* bytes, const StoredRowBlock& block,
                         ConvertGroup convertGroup, ConvertOne convertOne) {
    const int topRow = block.firstRow - block.rowCount + 1;
    int column = 0;
    for (; column + kGroup <= width; column += kGroup) {
        std::array<decltype(columnAt(0)), kGroup> group;
        for (int member = 0; member < kGroup; ++member)
            group[static_cast<std::size_t>(member)] = columnAt(column + member) + topRow;
        for (int stored = block.rowCount - 1, offset = 0; stored >= 0; --stored, ++offset) {
            convertGroup(bytes + static_cast<std::size_t>(stored) * block.rowStride, column, group, offset);
        }
    }
    for (; column < width; ++column) {
        auto* pixel = columnAt(column) + topRow;
        for (int stored = block.rowCount - 1; stored >= 0; --stored, ++pixel) {
            convertOne(bytes + static_cast<std::size_t>(stored) * block.rowStride, column, *pixel);
        }
    }
}

// A group step that converts the group's pixels one at a time.
template <typename ConvertOne>
auto OneByOne(ConvertOne convertOne) {
    return [convertOne](auto* row, int column, const auto& group, int offset) {
        for (std::size_t member = 0; member < group.size(); ++member)
            convertOne(row, column + static_cast<int>(member), group[member][offset]);
    };
}

// Each pixel of a block alone, `kGroup` columns side by side.
template <int kGroup = 4, typename ColumnAt, typename Byte, typename ConvertOne>
void ForEachPixelOfBlock(int width, ColumnAt columnAt, Byte* bytes, const StoredRowBlock& block,
                         ConvertOne convertOne) {
    ForEachPixelOfBlock<kGroup>(width, columnAt, bytes, block, OneByOne(convertOne), convertOne);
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

void PackFour24(std::uint8_t* target, const Pixel& first, const Pixel& second, const Pixel& third,
                const Pixel& fourth) {
    const std::uint32_t pixel0 = PixelWord(first);
    const std::uint32_t pixel1 = PixelWord(second);
    const std::uint32_t pixel2 = PixelWord(third);
    const std::uint32_t pixel3 = PixelWord(fourth);
    StoreLittleEndian32(target, (pixel0 & 0xFFFFFFu) | (pixel1 << 24));
    StoreLittleEndian32(target + 4, ((pixel1 >> 8) & 0xFFFFu) | (pixel2 << 16));
    StoreLittleEndian32(target + 8, ((pixel2 >> 16) & 0xFFu) | (pixel3 << 8));
}

using IndexColors = std::array<Pixel, 256>;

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
    std::size_t rows = kLoadSaveBlockBytes / rowStride;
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
        const std::size_t arrived =
            ReadAvailable(bytes.get() + static_cast<std::size_t>(stored) * rowStride, rowBytes, file);
        if (arrived != rowBytes) {
            partialBytes = arrived;
            return stored;
        }
    }
    return rowCount;
}

bool RowBlockBuffer::WriteRows(std::FILE* file, int rowCount) const {
    for (int stored = 0; stored < rowCount; ++stored) {
        if (std::fwrite(bytes.get() + static_cast<std::size_t>(stored) * rowStride, 1, rowBytes, file) != rowBytes)
            return false;
    }
    return true;
}

namespace {

template <int bitsPerPixel>
void DecodeIndexedBlock(const GridColumns& image, const std::uint8_t* bytes, const StoredRowBlock& block) {
    IndexColors palette;
    palette.fill(kWhite);
    std::copy_n(image.table.begin(), std::min(image.table.size(), palette.size()), palette.begin());
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock(image.width, columnAt, bytes, block, [&](const std::uint8_t* row, int column, Pixel& pixel) {
        if constexpr (bitsPerPixel == 8) {
            pixel = palette[row[column]];
        } else {
            pixel = palette[static_cast<std::size_t>(PackedIndex<bitsPerPixel>(row, column))];
        }
    });
}

// Four 24-bit pixels at a time as three little-endian words.
void DecodeTrueColor24Block(const GridColumns& image, const std::uint8_t* bytes, const StoredRowBlock& block,
                            TrueColorAlpha alpha) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    const auto decodeOne = [alpha](const std::uint8_t* row, int column, Pixel& pixel) {
        const std::uint8_t* source = row + 3 * column;
        pixel =
            Pixel{source[0], source[1], source[2], alpha == TrueColorAlpha::SetToZero ? std::uint8_t{0} : pixel.alpha};
    };
    if (alpha == TrueColorAlpha::Kept) {
        ForEachPixelOfBlock(image.width, columnAt, bytes, block, decodeOne);
        return;
    }
    ForEachPixelOfBlock<4>(
        image.width, columnAt, bytes, block,
        [](const std::uint8_t* row, int column, const auto& group, int offset) {
            UnpackFour24(row + 3 * column, group[0][offset], group[1][offset], group[2][offset], group[3][offset]);
        },
        decodeOne);
}

void DecodeTrueColor32Block(const GridColumns& image, const std::uint8_t* bytes, const StoredRowBlock& block) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock(image.width, columnAt, bytes, block, [](const std::uint8_t* row, int column, Pixel& pixel) {
        const std::uint8_t* source = row + 4 * column;
        pixel = Pixel{source[0], source[1], source[2], source[3]};
    });
}

void DecodeSixteenBitBlock(const GridColumns& image, const std::uint8_t* bytes, const StoredRowBlock& block,
                           const SixteenBitDecoder& decoder) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock<1>(image.width, columnAt, bytes, block, [&](const std::uint8_t* row, int column, Pixel& pixel) {
        pixel.alpha = 0;  // as a new grid has it
        decoder.Apply(LoadLittleEndian16(row + 2 * column), pixel);
    });
}

template <int bitsPerPixel, typename IndexOf>
void EncodeIndexedBlock(const ConstGridColumns& image, std::uint8_t* bytes, const StoredRowBlock& block,
                        IndexOf indexOf) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock<bitsPerPixel == 8 ? 4 : 1>(image.width, columnAt, bytes, block,
                                                   [&](std::uint8_t* row, int column, const Pixel& pixel) {
                                                       if constexpr (bitsPerPixel == 8) {
                                                           row[column] = indexOf(pixel);
                                                       } else {
                                                           PackIndex<bitsPerPixel>(row, column, indexOf(pixel));
                                                       }
                                                   });
}

void EncodeSixteenBitBlock(const ConstGridColumns& image, std::uint8_t* bytes, const StoredRowBlock& block) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock(image.width, columnAt, bytes, block, [](std::uint8_t* row, int column, const Pixel& pixel) {
        StoreLittleEndian16(row + 2 * column, PackWord565(pixel));
    });
}

void EncodeTrueColor24Block(const ConstGridColumns& image, std::uint8_t* bytes, const StoredRowBlock& block) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock<4>(
        image.width, columnAt, bytes, block,
        [](std::uint8_t* row, int column, const auto& group, int offset) {
            PackFour24(row + 3 * column, group[0][offset], group[1][offset], group[2][offset], group[3][offset]);
        },
        [](std::uint8_t* row, int column, const Pixel& pixel) {
            std::uint8_t* target = row + 3 * column;
            target[0] = pixel.blue;
            target[1] = pixel.green;
            target[2] = pixel.red;
        });
}

void EncodeTrueColor32Block(const ConstGridColumns& image, std::uint8_t* bytes, const StoredRowBlock& block) {
    const auto columnAt = [&image](int column) { return image.Column(column); };
    ForEachPixelOfBlock(image.width, columnAt, bytes, block, [](std::uint8_t* row, int column, const Pixel& pixel) {
        std::uint8_t* target = row + 4 * column;
        target[0] = pixel.blue;
        target[1] = pixel.green;
        target[2] = pixel.red;
        target[3] = pixel.alpha;
    });
}

}  // namespace

void DecodeRowBlock(const GridColumns& image, int depth, const std::uint8_t* bytes, const StoredRowBlock& block,
                    const SixteenBitDecoder& decoder, TrueColorAlpha alpha) {
    switch (depth) {
        case 1: DecodeIndexedBlock<1>(image, bytes, block); break;
        case 4: DecodeIndexedBlock<4>(image, bytes, block); break;
        case 8: DecodeIndexedBlock<8>(image, bytes, block); break;
        case 16: DecodeSixteenBitBlock(image, bytes, block, decoder); break;
        case 24: DecodeTrueColor24Block(image, bytes, block, alpha); break;
        case 32: DecodeTrueColor32Block(image, bytes, block); break;
        default: break;
    }
}

namespace {

template <typename IndexOf>
void EncodeAnyIndexedBlock(const ConstGridColumns& image, int depth, std::uint8_t* bytes, const StoredRowBlock& block,
                           IndexOf indexOf) {
    switch (depth) {
        case 1: EncodeIndexedBlock<1>(image, bytes, block, indexOf); break;
        case 4: EncodeIndexedBlock<4>(image, bytes, block, indexOf); break;
        default: EncodeIndexedBlock<8>(image, bytes, block, indexOf); break;
    }
}

}  // namespace

void EncodeRowBlock(const ConstGridColumns& image, int depth, std::uint8_t* bytes, const StoredRowBlock& block,
                    NearestIndexMemo* memo) {
    switch (depth) {
        case 1:
        case 4:
        case 8:
            if (memo) {
                EncodeAnyIndexedBlock(image, depth, bytes, block,
                                      [memo](const Pixel& pixel) { return memo->IndexOf(pixel); });
            } else {
                EncodeAnyIndexedBlock(image, depth, bytes, block,
                                      [&image](const Pixel& pixel) { return NearestTableIndex(image.table, pixel); });
            }
            break;
        case 16: EncodeSixteenBitBlock(image, bytes, block); break;
        case 24: EncodeTrueColor24Block(image, bytes, block); break;
        case 32: EncodeTrueColor32Block(image, bytes, block); break;
        default: break;
    }
}

}  // namespace corvane
