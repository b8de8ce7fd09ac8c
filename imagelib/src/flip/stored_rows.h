#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <corvane/file_check.h>

#include "palette.h"
#include "row_kernels.h"
#include "sixteen_bit_pixels.h"

namespace corvane {

// Turns a file's stored rows straight into the stored rows that loading the file, mirroring it and
// saving it would write, without the pixel grid: indices go through the nearest entry of their own
// colour, 16-bit words of any masks become 5-6-5 words, padding and unused bits become zero, and at
// 32 bits each position keeps its own alpha byte while the colours move.
class StoredRowConverter {
public:
    // `palette` holds the colour table as loading gives it (1, 4, 8 bits); `masks` the 16-bit fields.
    // `mostPixels` is the most pixels one call converts: a whole row, or a piece of a longer one.
    // None when the converter's tables or scratch bytes cannot be had.
    static std::optional<StoredRowConverter> Create(const StoredLayout& layout, const Palette& palette,
                                                    const SixteenBitMasks& masks, std::size_t mostPixels);

    // Writes into `target` the stored row whose colours are those of `colorRow`, read right to left
    // when `mirrored`; at 32 bits the alpha bytes stay those of `alphaRow` at their own positions.
    void Convert(const std::uint8_t* colorRow, const std::uint8_t* alphaRow, bool mirrored, std::uint8_t* target);
    // Writes into `target` a stored row of white pixels, as a row the file does not hold is written.
    void ConvertWhite(std::uint8_t* target) const;

    // The same for `count` pixels of a row, without padding. The colours are the `count` pixels from
    // pixel `skippedPixels` of `colorBytes` on (not 0 only at 1 and 4 bits), the alpha bytes those of
    // `alphaBytes`. The output's pixels start at the first bit of `target`; unused bits of its last
    // byte become zero.
    void ConvertPixels(const std::uint8_t* colorBytes, std::size_t skippedPixels, const std::uint8_t* alphaBytes,
                       std::size_t count, bool mirrored, std::uint8_t* target);
    void ConvertWhitePixels(std::size_t count, std::uint8_t* target) const;

    // Whether Convert writes every stored row, read in order, as it is: no index or word changes,
    // and the rows have no padding nor unused bits to be made zero.
    bool WritesRowsUnchanged() const;

private:
    explicit StoredRowConverter(const StoredLayout& layout);
    // The rows handed to the steps below never overlap the target nor the converter's tables, which
    // `__restrict` tells the compiler, so that it may keep tables in registers and use vector code.
    void ConvertPacked(const std::uint8_t* __restrict row, std::size_t skipped, std::size_t count, bool mirrored,
                       std::uint8_t* __restrict target);
    void ConvertBytes(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                      std::uint8_t* __restrict target) const;
    void ConvertWords(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                      std::uint8_t* __restrict target) const;
    void ConvertTriples(const std::uint8_t* __restrict row, std::size_t count, bool mirrored,
                        std::uint8_t* __restrict target) const;
    void ConvertQuads(const std::uint8_t* colorRow, const std::uint8_t* alphaRow, std::size_t count, bool mirrored,
                      std::uint8_t* __restrict target) const;
    bool MakePairMap();
    enum class WordCoding { Identity, Widen555, Table };
    WordCoding FindWordCoding() const;
    std::size_t PixelBytes(std::size_t count) const;

    int bitDepth;
    std::size_t width;
    std::size_t dataBytes;                     // bytes of a stored row that carry pixels
    std::size_t storedBytes;                   // with the padding
    std::array<std::uint8_t, 256> indexMap{};  // index read -> index written
    bool indexMapIsIdentity = true;
    std::uint8_t whiteIndex = 0;                                    // 1, 4 and 8 bits: the index written for white
    std::array<std::uint8_t, 256> packedMap{};                      // 1 and 4 bits: a byte of indices, each mapped
    std::array<std::uint8_t, 256> reversedMap{};                    // the same with the byte's pixels in reverse order
    std::unique_ptr<std::uint16_t[]> pairMap;                       // 8 bits, not the identity: two indices at once
    std::array<std::uint8_t, ByteMap::kMostChanged> changedFrom{};  // 8 bits: the few indices that
    std::array<std::uint8_t, ByteMap::kMostChanged> changedTo{};    // change, when they are few
    std::size_t changedCount = ByteMap::kMostChanged + 1;
    std::unique_ptr<std::uint16_t[]> wordMap;   // 16 bits: word read -> word written, where no
    WordCoding wordCoding = WordCoding::Table;  // arithmetic gives it
    std::unique_ptr<std::uint8_t[]> scratch;    // the data bytes of the longest piece, for mirrored packed rows
};

}  // namespace corvane
