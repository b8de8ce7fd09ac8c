/*
 * Turns a file's stored rows directly into the stored rows that loading, mirroring and saving it
 * would write. Create builds per-depth tables once: an index map through the palette's nearest
 * entry, packed-byte and reversed-byte maps at 1 and 4 bits, a pair map at 8 bits, and a 16-bit
 * word table that is kept only when neither copying nor 5-5-5 widening describes it. Convert and
 * ConvertPixels pick a step by bit depth that copies, reverses or maps through those tables, and
 * Convert and ConvertWhite then zero the row's padding. The mirrored packed step works in the
 * scratch bytes sized from `mostPixels`, so no call may convert more pixels than Create was given.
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
    // Takes fields from the lowest up and pushes each in at the bottom, so the first one taken
    // ends highest; at 4 bits, 0xAB gives 0x0B and then 0xBA.
    for (int shift = 0; shift < 8; shift += bitsPerPixel) {
        reversed = static_cast<std::uint8_t>(reversed << bitsPerPixel | ((byte >> shift) & mask));
    }
    return reversed;
}

// The byte with each of its `bitsPerPixel`-bit indices replaced through `indexMap`.
std::uint8_t MapPixelsOfByte(std::uint8_t byte, int bitsPerPixel, const std::array<std::uint8_t, 256>& indexMap) {
    std::uint8_t mapped = 0;
    const int mask = (1 << bitsPerPixel) - 1;
    // Each field keeps its own position and only its value changes; at 4 bits, with 0xA mapped to
    // 0x3 and 0xB to itself, 0xAB becomes 0x3B.
    for (int shift = 8 - bitsPerPixel; shift >= 0; shift -= bitsPerPixel) {
        mapped = static_cast<std::uint8_t>(mapped | indexMap[(byte >> shift) & mask] << shift);
    }
    return mapped;
}

}  // namespace

// `dataBytes` counts the bytes that carry pixels and `storedBytes` adds the padding; Convert
// zeroes the difference. For example, 5 pixels at 24 bits give 15 data bytes, stored as 16.
StoredRowConverter::StoredRowConverter(const StoredLayout& layout)
    : bitDepth(layout.bitDepth),
      width(static_cast<std::size_t>(layout.width)),
      dataBytes(static_cast<std::size_t>(RowDataBytes(layout.width, layout.bitDepth))),
      storedBytes(static_cast<std::size_t>(layout.rowBytes)) {}

std::optional<StoredRowConverter> StoredRowConverter::Create(const StoredLayout& layout, const Palette& palette,
                                                             const SixteenBitMasks& masks, std::size_t mostPixels) {
    StoredRowConverter converter(layout);
    // At 1, 4 and 8 bits, each index is sent to the nearest index of its own colour; the map
    // counts as the identity only while every written index equals the one read.
    if (layout.bitDepth <= 8) {
        // 2, 16 or 256 entries for 1, 4 or 8 bits.
        const int entries = 1 << layout.bitDepth;
        for (int index = 0; index < entries; ++index) {
            const std::uint8_t written = palette.NearestIndex(palette.Get(index));
            converter.indexMap[static_cast<std::size_t>(index)] = written;
            converter.indexMapIsIdentity &= written == index;
        }
        // Kept for ConvertWhitePixels, which fills rows the file does not hold.
        converter.whiteIndex = palette.NearestIndex(kWhite);
    }
    // The 65536-entry pair table is built only at 8 bits when some index changes; failing to
    // allocate it makes the whole converter unavailable.
    if (layout.bitDepth == 8 && !converter.indexMapIsIdentity && !converter.MakePairMap()) return std::nullopt;
    // At 1 and 4 bits, every possible byte is mapped in advance, once as stored and once with its
    // pixels reversed for mirrored rows.
    if (layout.bitDepth < 8) {
        for (int byte = 0; byte < 256; ++byte) {
            const auto mapped = MapPixelsOfByte(static_cast<std::uint8_t>(byte), layout.bitDepth, converter.indexMap);
            converter.packedMap[static_cast<std::size_t>(byte)] = mapped;
            converter.reversedMap[static_cast<std::size_t>(byte)] = ReversePixelsOfByte(mapped, layout.bitDepth);
        }
        // A piece that starts inside a byte spans one byte more than its pixels fill.
        converter.scratch = TryAllocateArray<std::uint8_t>(converter.PixelBytes(mostPixels) + 2);
        if (!converter.scratch) return std::nullopt;
    }
    if (layout.bitDepth == 16) {
        // The table must be filled before FindWordCoding, which reads every entry to choose the
        // coding.
        converter.wordMap = TryAllocateArray<std::uint16_t>(65536);
        if (!converter.wordMap) return std::nullopt;
        const SixteenBitDecoder decoder(masks);
        for (unsigned word = 0; word < 65536; ++word) {
            Pixel color{0, 0, 0, 0};
            decoder.Apply(static_cast<std::uint16_t>(word), color);
            converter.wordMap[word] = PackWord565(color);
        }
        converter.wordCoding = converter.FindWordCoding();
        // Only the Table coding reads the table during conversion, so in the other cases its 65536
        // words are released.
        if (converter.wordCoding != WordCoding::Table) converter.wordMap.reset();
    }
    return converter;
}

// Returns false only when the pair table cannot be allocated, in which case the change lists are
// left untouched.
bool StoredRowConverter::MakePairMap() {
    pairMap = TryAllocateArray<std::uint16_t>(65536);
    if (!pairMap) return false;
    // Each entry maps a 16-bit value loaded from two adjacent row bytes to the two mapped bytes in
    // the same memory order, so lookups work on either byte order.
    for (unsigned pair = 0; pair < 65536; ++pair) {
        // The pair's bytes as they lie in memory, whatever the host's byte order.
        std::uint8_t bytes[2];
        const auto word = static_cast<std::uint16_t>(pair);
        std::memcpy(bytes, &word, sizeof bytes);
        bytes[0] = indexMap[bytes[0]];
        bytes[1] = indexMap[bytes[1]];
        std::memcpy(&pairMap[pair], bytes, sizeof bytes);
    }
    // Lists the indices that change, up to ByteMap::kMostChanged of them.
    changedCount = 0;
    for (std::size_t index = 0; index < indexMap.size(); ++index) {
        if (indexMap[index] == index) continue;
        // When one more changed index turns up after the list is full, the count is set one past
        // the limit to mark the list as too long to use.
        if (changedCount == ByteMap::kMostChanged) {
            changedCount = ByteMap::kMostChanged + 1;
            break;
        }
        changedFrom[changedCount] = static_cast<std::uint8_t>(index);
        changedTo[changedCount++] = indexMap[index];
    }
    return true;
}

// Words that map to themselves (5-6-5 masks) are copied, and 5-5-5 words widened by arithmetic.
StoredRowConverter::WordCoding StoredRowConverter::FindWordCoding() const {
    bool identity = true;
    bool widened555 = true;
    for (unsigned word = 0; word < 65536; ++word) {
        // Both tests run over all 65536 words; a single mismatching word rules a coding out.
        identity &= wordMap[word] == word;
        widened555 &= wordMap[word] == Word565Of555(static_cast<std::uint16_t>(word));
    }
    // The identity is tested first, so a table that is both unchanged and widened still copies.
    if (identity) return WordCoding::Identity;
    return widened555 ? WordCoding::Widen555 : WordCoding::Table;
}

bool StoredRowConverter::WritesRowsUnchanged() const {
    // At 24 bits no value ever changes; at 32 bits this is always false, since that depth is not
    // in the list.
    const bool sameValues = bitDepth == 24 || (bitDepth <= 8 && indexMapIsIdentity) ||
                            (bitDepth == 16 && wordCoding == WordCoding::Identity);
    // Padding or unused low bits in the last byte would have to be zeroed, so rows having them are
    // not written as they are; 3 pixels at 24 bits give 9 data bytes of 12 stored, which rules
    // this out.
    return sameValues && dataBytes == storedBytes && width * static_cast<std::size_t>(bitDepth) % 8 == 0;
}

std::size_t StoredRowConverter::PixelBytes(std::size_t count) const {
    // Computed in 64 bits so the product cannot wrap; 5 pixels at 4 bits give (20 + 7) / 8 = 3
    // bytes.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(bitDepth) + 7) / 8);
}

void StoredRowConverter::Convert(const std::uint8_t* colorRow, const std::uint8_t* alphaRow, bool mirrored,
                                 std::uint8_t* target) {
    // `target` must hold `storedBytes`: the whole row from pixel 0 is converted, and then the
    // padding after `dataBytes` is zeroed.
    ConvertPixels(colorRow, 0, alphaRow, width, mirrored, target);
    std::memset(target + dataBytes, 0, storedBytes - dataBytes);
}

void StoredRowConverter::ConvertWhite(std::uint8_t* target) const {
    ConvertWhitePixels(width, target);
    std::memset(target + dataBytes, 0, storedBytes - dataBytes);
}

void StoredRowConverter::ConvertPixels(const std::uint8_t* colorBytes, std::size_t skippedPixels,
                                       const std::uint8_t* alphaBytes, std::size_t count, bool mirrored,
                                       std::uint8_t* target) {
    // Any depth other than 1, 4, 8, 16 or 24 is handled as 32 bits.
    switch (bitDepth) {
        case 1:
        case 4: ConvertPacked(colorBytes, skippedPixels, count, mirrored, target); break;
        case 8: ConvertBytes(colorBytes, count, mirrored, target); break;
        case 16: ConvertWords(colorBytes, count, mirrored, target); break;
        case 24: ConvertTriples(colorBytes, count, mirrored, target); break;
        default: ConvertQuads(colorBytes, alphaBytes, count, mirrored, target); break;
    }
}

void StoredRowConverter::ConvertWhitePixels(std::size_t count, std::uint8_t* target) const {
    switch (bitDepth) {
        case 1:
        case 4:
        case 8: {
            std::uint8_t byte = 0;
            // Repeats the white index into every field of a byte; at 8 bits the loop runs once,
            // and at 4 bits index 0xF gives 0xFF.
            for (int shift = 0; shift < 8; shift += bitDepth)
                byte = static_cast<std::uint8_t>(byte | whiteIndex << shift);
            const std::size_t bytes = PixelBytes(count);
            std::memset(target, byte, bytes);
            const auto unusedBits = static_cast<unsigned>(bytes * 8 - count * static_cast<std::size_t>(bitDepth));
            // Pixels fill a byte from its high bits, so the unused bits are the low ones; 3 pixels
            // at 1 bit leave 5 unused bits, and 0xFF << 5 keeps the top 3 bits (0xE0).
            target[bytes - 1] = static_cast<std::uint8_t>(target[bytes - 1] & (0xFFu << unusedBits));
            break;
        }
        case 16:
            for (std::size_t column = 0; column < count; ++column)
                StoreLittleEndian16(target + 2 * column, PackWord565(kWhite));
            break;
        default:
            for (std::size_t column = 0; column < count; ++column) {
                // Each pixel takes 3 bytes at 24 bits or 4 at 32, in blue, green, red order, with
                // alpha only at 32.
                std::uint8_t* pixel = target + column * static_cast<std::size_t>(bitDepth / 8);
                pixel[0] = kWhite.blue;
                pixel[1] = kWhite.green;
                pixel[2] = kWhite.red;
                if (bitDepth == 32) pixel[3] = kWhite.alpha;
            }
            break;
    }
}

// Bytes of 8 or 2 indices are mapped whole. Mirrored, the bytes that hold the pixels are taken in
// reverse order with their pixels reversed, which puts the pixels after the last one wanted first;
// the pixels are then moved left by those. Pixels beyond `count` in the last byte become zero.
void StoredRowConverter::ConvertPacked(const std::uint8_t* __restrict row, std::size_t skipped, std::size_t count,
                                       bool mirrored, std::uint8_t* __restrict target) {
    const std::size_t pixelsPerByte = 8 / static_cast<std::size_t>(bitDepth);
    const std::size_t bytes = PixelBytes(count);
    const auto unusedBits = static_cast<unsigned>(bytes * 8 - count * static_cast<std::size_t>(bitDepth));
    if (!mirrored) {
        if (indexMapIsIdentity) {
            std::memcpy(target, row, bytes);
        } else {
            for (std::size_t index = 0; index < bytes; ++index) target[index] = packedMap[row[index]];
        }
    } else {
        // The number of source bytes that hold pixels `skipped` to `skipped + count`; at 4 bits
        // with 1 pixel skipped and 4 wanted, (1 + 4 + 1) / 2 = 3 bytes.
        const std::size_t spanned = (skipped + count + pixelsPerByte - 1) / pixelsPerByte;
        // The bits of the pixels that lie after the last wanted one and come first once the bytes
        // are reversed; in the example above, (3 × 2 − 1 − 4) × 4 = 4 bits.
        const auto leading =
            static_cast<unsigned>((spanned * pixelsPerByte - skipped - count) * static_cast<std::size_t>(bitDepth));
        std::uint8_t* reversed = scratch.get();
        if (indexMapIsIdentity) {
            ReversePackedPixels(row, spanned, bitDepth, reversed);
        } else {
            for (std::size_t index = 0; index < spanned; ++index)
                reversed[index] = reversedMap[row[spanned - 1 - index]];
        }
        // The shift below reads one byte past each output byte, and at most as far as
        // `reversed[spanned]`, so that byte must be zero; the scratch bytes were sized with room
        // for it.
        reversed[spanned] = 0;
        if (leading == 0) {
            std::memcpy(target, reversed, bytes);
        } else {
            for (std::size_t index = 0; index < bytes; ++index) {
                // Each output byte takes the low part of one reversed byte and the high bits of
                // the next; with `leading` 4, output byte 0 is reversed[0] << 4 | reversed[1] >>
                // 4.
                target[index] =
                    static_cast<std::uint8_t>(reversed[index] << leading | reversed[index + 1] >> (8 - leading));
            }
        }
    }
    // Both paths may leave pixels past `count` in the last byte, so its unused low bits are
    // cleared here.
    target[bytes - 1] = static_cast<std::uint8_t>(target[bytes - 1] & (0xFFu << unusedBits));
}

void StoredRowConverter::ConvertBytes(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                                      std::uint8_t* __restrict target) const {
    // Identity rows are only copied or reversed; other rows go through the index maps.
    if (!indexMapIsIdentity) {
        // The map points into this converter, which may have moved since it was made.
        const ByteMap map{indexMap.data(), pairMap.get(), changedFrom.data(), changedTo.data(), changedCount};
        MapBytes(row, count, mirrored, map, target);
    } else if (mirrored) {
        ReverseBytes(row, count, target);
    } else {
        std::memcpy(target, row, count);
    }
}

void StoredRowConverter::ConvertWords(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                                      std::uint8_t* __restrict target) const {
    switch (wordCoding) {
        case WordCoding::Identity:
            if (mirrored) {
                // Unchanged words only need their order reversed when mirrored.
                ReverseWords(row, count, target);
            } else {
                std::memcpy(target, row, 2 * count);
            }
            return;
        case WordCoding::Widen555: Widen555To565(row, count, mirrored, target); return;
        case WordCoding::Table: break;
    }
    for (std::size_t column = 0; column < count; ++column) {
        // Mirrored, output column 0 reads the last source word; with `count` 3, it reads source 2,
        // then 1, then 0.
        const std::size_t source = mirrored ? count - 1 - column : column;
        // Words are stored little-endian, so they are loaded and stored explicitly rather than
        // through host-order memory.
        StoreLittleEndian16(target + 2 * column, wordMap[LoadLittleEndian16(row + 2 * source)]);
    }
}

void StoredRowConverter::ConvertTriples(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                                        std::uint8_t* __restrict target) const {
    // At 24 bits the colour bytes never change, so only their order can differ from the source.
    if (!mirrored) {
        std::memcpy(target, row, 3 * count);
        return;
    }
    ReverseTriples(row, count, target);
}

// Where the colours and the alpha bytes are the same row in the same order, the row is copied.
void StoredRowConverter::ConvertQuads(const std::uint8_t* colorRow, const std::uint8_t* alphaRow, std::size_t count,
                                      bool mirrored, std::uint8_t* __restrict target) const {
    if (colorRow == alphaRow && !mirrored) {
        std::memcpy(target, colorRow, 4 * count);
        return;
    }
    // When the alpha bytes come from another row or the colours are mirrored, each output pixel is
    // put together from both rows.
    CombineQuads(colorRow, alphaRow, count, mirrored, target);
}

}  // namespace corvane
