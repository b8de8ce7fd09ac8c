/*
 * Turns stored BMP rows straight into output rows, optionally mirrored left to right, without
 * building a pixel grid. Create builds per-file lookup tables: each palette index to the index
 * NearestColorIndex picks for its colour, whole packed bytes mapped and reversed, and every 16-bit
 * word decoded through the masks and repacked. Convert then works row by row by bit depth and
 * zeroes each row's padding; it relies on the tables and scratch buffer Create made.
 */
#include "stored_rows.h"

#include <cstring>

#include "allocation.h"
#include "bmp_layout.h"
#include "byte_io.h"

namespace corvane {

namespace {

// The byte with its `bitsPerPixel`-bit pixels in reverse order.
std::uint8_t ReversePixelsOfByte(std::uint8_t byte, int bitsPerPixel) {
    std::uint8_t reversed = 0;
    const int mask = (1 << bitsPerPixel) - 1;
    // Pixels taken from the low end are pushed in from the right, so the lowest ends highest: at 4
    // bits, 0x12 gives 0x21.
    for (int shift = 0; shift < 8; shift += bitsPerPixel) {
        reversed = static_cast<std::uint8_t>(reversed << bitsPerPixel | ((byte >> shift) & mask));
    }
    return reversed;
}

// The byte with each of its `bitsPerPixel`-bit indices replaced through `indexMap`.
std::uint8_t MapPixelsOfByte(std::uint8_t byte, int bitsPerPixel, const std::array<std::uint8_t, 256>& indexMap) {
    std::uint8_t mapped = 0;
    const int mask = (1 << bitsPerPixel) - 1;
    // Each index goes back at its own shift: at 4 bits, with 1 mapped to 3 and 2 to 2, 0x12 gives
    // 0x32.
    for (int shift = 8 - bitsPerPixel; shift >= 0; shift -= bitsPerPixel) {
        mapped = static_cast<std::uint8_t>(mapped | indexMap[(byte >> shift) & mask] << shift);
    }
    return mapped;
}

}  // namespace

StoredRowConverter::StoredRowConverter(const StoredLayout& layout)
    : bitDepth(layout.bitDepth),
      width(static_cast<std::size_t>(layout.width)),
      dataBytes(static_cast<std::size_t>(RowDataBytes(layout.width, layout.bitDepth))),
      storedBytes(static_cast<std::size_t>(layout.rowBytes)) {}

std::optional<StoredRowConverter> StoredRowConverter::Create(const StoredLayout& layout, const BmpImage& palette,
                                                             const SixteenBitMasks& masks) {
    StoredRowConverter converter(layout);
    if (layout.bitDepth <= 8) {
        const int entries = 1 << layout.bitDepth;
        // The map is identity only while every index maps to itself, which lets unmirrored rows be
        // copied.
        for (int index = 0; index < entries; ++index) {
            const std::uint8_t written = palette.NearestColorIndex(palette.GetColor(index));
            converter.indexMap[static_cast<std::size_t>(index)] = written;
            converter.indexMapIsIdentity &= written == index;
        }
    }
    if (layout.bitDepth < 8) {
        // Over all 256 byte values, reversedMap also reverses the mapped byte's pixels, so a
        // mirrored packed row costs one lookup per byte.
        for (int byte = 0; byte < 256; ++byte) {
            const auto mapped = MapPixelsOfByte(static_cast<std::uint8_t>(byte), layout.bitDepth, converter.indexMap);
            converter.packedMap[static_cast<std::size_t>(byte)] = mapped;
            converter.reversedMap[static_cast<std::size_t>(byte)] = ReversePixelsOfByte(mapped, layout.bitDepth);
        }
        // The extra byte holds the zero that ConvertPacked reads after the last reversed byte.
        converter.scratch = TryAllocateArray<std::uint8_t>(converter.dataBytes + 1);
        if (!converter.scratch) return std::nullopt;
    }
    if (layout.bitDepth == 16) {
        // One entry per possible stored word; a failed allocation answers none, as does a failed
        // scratch buffer.
        converter.wordMap = TryAllocateArray<std::uint16_t>(65536);
        if (!converter.wordMap) return std::nullopt;
        const SixteenBitDecoder decoder(masks);
        for (unsigned word = 0; word < 65536; ++word) {
            Pixel color{0, 0, 0, 0};
            decoder.Apply(static_cast<std::uint16_t>(word), color);
            converter.wordMap[word] = PackWord565(color);
        }
    }
    return converter;
}

void StoredRowConverter::Convert(const std::uint8_t* colorRow, const std::uint8_t* alphaRow, bool mirrored,
                                 std::uint8_t* target) {
    switch (bitDepth) {
        case 1:
        case 4: ConvertPacked(colorRow, mirrored, target); break;
        case 8: ConvertBytes(colorRow, mirrored, target); break;
        case 16: ConvertWords(colorRow, mirrored, target); break;
        case 24: ConvertTriples(colorRow, mirrored, target); break;
        // 32 bits lands here, the only path that reads alphaRow.
        default: ConvertQuads(colorRow, alphaRow, mirrored, target); break;
    }
    // The padding up to the stored row length is zeroed whatever the source row held.
    std::memset(target + dataBytes, 0, storedBytes - dataBytes);
}

// Bytes of 8 or 2 indices are mapped whole. Mirrored, the row's bytes are taken in reverse order
// with their pixels reversed, which puts the unused pixels of the last byte first; the row is then
// moved left by those pixels.
void StoredRowConverter::ConvertPacked(const std::uint8_t* __restrict row, bool mirrored,
                                       std::uint8_t* __restrict target) {
    const std::size_t pixelsPerByte = 8 / static_cast<std::size_t>(bitDepth);
    // Bits of the last byte past the width; for 5 pixels at 4 bits in 3 bytes, 6 - 5 = 1 pixel, 4
    // bits.
    const auto unusedBits =
        static_cast<unsigned>((dataBytes * pixelsPerByte - width) * static_cast<std::size_t>(bitDepth));
    if (!mirrored) {
        if (indexMapIsIdentity) {
            std::memcpy(target, row, dataBytes);
        } else {
            for (std::size_t index = 0; index < dataBytes; ++index) target[index] = packedMap[row[index]];
        }
        // Clears those low bits; with none unused the mask is 0xFF and the byte stays.
        target[dataBytes - 1] = static_cast<std::uint8_t>(target[dataBytes - 1] & (0xFFu << unusedBits));
        return;
    }
    std::uint8_t* reversed = scratch.get();
    // The unused pixels of the old last byte now sit at the high end of reversed[0].
    for (std::size_t index = 0; index < dataBytes; ++index) reversed[index] = reversedMap[row[dataBytes - 1 - index]];
    reversed[dataBytes] = 0;
    if (unusedBits == 0) {
        std::memcpy(target, reversed, dataBytes);
        return;
    }
    // Width 5 at 4 bits, identity map: AB CD E0 reverses to 0E DC BA (then 00), and the 4-bit
    // shift gives ED CB A0.
    for (std::size_t index = 0; index < dataBytes; ++index) {
        target[index] =
            static_cast<std::uint8_t>(reversed[index] << unusedBits | reversed[index + 1] >> (8 - unusedBits));
    }
}

void StoredRowConverter::ConvertBytes(const std::uint8_t* __restrict row, bool mirrored,
                                      std::uint8_t* __restrict target) const {
    if (mirrored) {
        for (std::size_t column = 0; column < width; ++column) target[column] = indexMap[row[width - 1 - column]];
    } else if (indexMapIsIdentity) {
        std::memcpy(target, row, width);
    } else {
        for (std::size_t column = 0; column < width; ++column) target[column] = indexMap[row[column]];
    }
}

void StoredRowConverter::ConvertWords(const std::uint8_t* __restrict row, bool mirrored,
                                      std::uint8_t* __restrict target) const {
    // No copy path at 16 bits: every word goes through wordMap in both orders.
    for (std::size_t column = 0; column < width; ++column) {
        const std::size_t source = mirrored ? width - 1 - column : column;
        StoreLittleEndian16(target + 2 * column, wordMap[LoadLittleEndian16(row + 2 * source)]);
    }
}

void StoredRowConverter::ConvertTriples(const std::uint8_t* __restrict row, bool mirrored,
                                        std::uint8_t* __restrict target) const {
    if (!mirrored) {
        std::memcpy(target, row, 3 * width);
        return;
    }
    // Four bytes are moved for each pixel, the fourth overwritten by the next pixel, which compilers
    // turn into one load and one store; the last pixel moves its three bytes alone. The row may be
    // read one byte past its last pixel: rows lie in buffers with room after them.
    const std::uint8_t* source = row + 3 * (width - 1);
    // Width 1 skips the loop and moves its one pixel below.
    for (std::size_t column = 0; column + 1 < width; ++column, source -= 3) std::memcpy(target + 3 * column, source, 4);
    std::memcpy(target + 3 * (width - 1), row, 3);
}

// One loop for each order, so that compilers can turn the straight one into vector code.
void StoredRowConverter::ConvertQuads(const std::uint8_t* __restrict colorRow, const std::uint8_t* __restrict alphaRow,
                                      bool mirrored, std::uint8_t* __restrict target) const {
    // Colour comes from one row and alpha from another; for a horizontal flip both are the same
    // row, so colours mirror while alpha keeps its column: colour 10 20 30 40 with alpha 01 02 03
    // 04 gives 10 20 30 04.
    const auto combine = [](const std::uint8_t* color, const std::uint8_t* alpha) {
        return (LoadLittleEndian32(color) & 0x00FFFFFFu) | (LoadLittleEndian32(alpha) & 0xFF000000u);
    };
    if (mirrored) {
        for (std::size_t column = 0; column < width; ++column) {
            StoreLittleEndian32(target + 4 * column,
                                combine(colorRow + 4 * (width - 1 - column), alphaRow + 4 * column));
        }
        return;
    }
    for (std::size_t column = 0; column < width; ++column) {
        StoreLittleEndian32(target + 4 * column, combine(colorRow + 4 * column, alphaRow + 4 * column));
    }
}

}  // namespace corvane
