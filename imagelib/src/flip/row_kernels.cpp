/*
 * Row kernels for the flip: reversing bytes, 16-bit words, three-byte pixels and packed 1- and
 * 4-bit pixels, merging 32-bit colours with separately read alpha bytes, widening 5-5-5 words to
 * 5-6-5, and mapping bytes through tables. On x86, each public kernel first lets an AVX2 or SSSE3
 * step handle whole vectors, if the processor supports it and AllowVectorKernels has not turned
 * vectors off. A portable step then writes the rest, eight bytes at a time and then byte by byte.
 * Vector steps answer how many pixels they wrote, and the public kernel resumes the target there.
 */
#include "row_kernels.h"

#include <atomic>
#include <cstring>

#include "byte_io.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds compile the vector steps; other builds run the portable steps alone.
#define CORVANE_X86_KERNELS 1
#endif

namespace corvane {

namespace {

// Shared by every thread; relaxed order suffices because it only chooses which step runs on the
// next call.
std::atomic<bool> vectorKernelsAllowed{true};

// Portable steps, eight bytes at a time. A 64-bit word loaded and stored in the host's byte order
// has its memory bytes reversed by a byte swap on any host; the masks below then act inside bytes
// or aligned pairs of bytes, which no byte order changes.

std::uint64_t Load64(const std::uint8_t* bytes) {
    std::uint64_t value;
    // memcpy reads eight bytes at any alignment without breaking aliasing rules.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void Store64(std::uint8_t* bytes, std::uint64_t value) { std::memcpy(bytes, &value, sizeof value); }

// Masks of alternating bytes, nibbles, bit pairs and single bits, used to swap neighbours with one
// shift each way.
constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Full;
constexpr std::uint64_t kLowPairs = 0x3333333333333333ull;
constexpr std::uint64_t kLowBits = 0x5555555555555555ull;

// Swaps the two bytes of each aligned 16-bit pair. After a whole-word byte swap this leaves the
// four words in reverse order with each word's own bytes in their original order.
std::uint64_t SwapBytePairs(std::uint64_t value) { return (value & kLowBytes) << 8 | ((value >> 8) & kLowBytes); }
std::uint64_t SwapNibbles(std::uint64_t value) { return (value & kLowNibbles) << 4 | ((value >> 4) & kLowNibbles); }
// Reverses the bits inside every byte in three swaps: nibbles, then bit pairs, then single bits.
// For example, 0x01 becomes 0x10, then 0x40, then 0x80.
std::uint64_t ReverseBitsOfBytes(std::uint64_t value) {
    value = SwapNibbles(value);
    value = (value & kLowPairs) << 2 | ((value >> 2) & kLowPairs);
    return (value & kLowBits) << 1 | ((value >> 1) & kLowBits);
}

// The word routine applied to one byte; the upper bytes are zero and are dropped by the cast.
std::uint8_t ReverseBitsOfByte(std::uint8_t byte) { return static_cast<std::uint8_t>(ReverseBitsOfBytes(byte)); }
std::uint8_t SwapNibblesOfByte(std::uint8_t byte) { return static_cast<std::uint8_t>(byte << 4 | byte >> 4); }

void ReverseBytesPortable(const std::uint8_t* __restrict source, std::size_t count, std::uint8_t* __restrict target) {
    std::size_t index = 0;
    for (; index + 8 <= count; index += 8)
        Store64(target + index, __builtin_bswap64(Load64(source + count - index - 8)));
    for (; index < count; ++index) target[index] = source[count - 1 - index];
}

void ReverseWordsPortable(const std::uint8_t* __restrict source, std::size_t count, std::uint8_t* __restrict target) {
    const std::size_t bytes = 2 * count;
    std::size_t index = 0;
    for (; index + 8 <= bytes; index += 8)
        Store64(target + index, SwapBytePairs(__builtin_bswap64(Load64(source + bytes - index - 8))));
    // Remaining words are copied two bytes at a time from the mirrored place.
    for (; index < bytes; index += 2) std::memcpy(target + index, source + bytes - index - 2, 2);
}

void ReverseTriplesPortable(const std::uint8_t* __restrict source, std::size_t count, std::uint8_t* __restrict target) {
    // Three-byte pixels fit no power-of-two word, so each one is copied on its own.
    for (std::size_t column = 0; column < count; ++column)
        std::memcpy(target + 3 * column, source + 3 * (count - 1 - column), 3);
}

void ReversePackedPortable(const std::uint8_t* __restrict source, std::size_t bytes, int bitsPerPixel,
                           std::uint8_t* __restrict target) {
    std::size_t index = 0;
    for (; index + 8 <= bytes; index += 8) {
        const std::uint64_t reversed = __builtin_bswap64(Load64(source + bytes - index - 8));
        // At 1 bit each byte's eight pixels are reversed with its bits; otherwise its two pixels
        // are reversed by swapping its nibbles.
        Store64(target + index, bitsPerPixel == 1 ? ReverseBitsOfBytes(reversed) : SwapNibbles(reversed));
    }
    for (; index < bytes; ++index) {
        const std::uint8_t byte = source[bytes - 1 - index];
        target[index] = bitsPerPixel == 1 ? ReverseBitsOfByte(byte) : SwapNibblesOfByte(byte);
    }
}

std::uint32_t CombineQuad(const std::uint8_t* color, const std::uint8_t* alpha) {
    // Colour comes from the low three bytes of one quad and alpha from the fourth byte of the
    // other. Reading little-endian makes alpha the fourth byte in memory on every host.
    return (LoadLittleEndian32(color) & 0x00FFFFFFu) | (LoadLittleEndian32(alpha) & 0xFF000000u);
}

void CombineQuadsPortable(const std::uint8_t* __restrict colors, const std::uint8_t* __restrict alphas,
                          std::size_t count, bool mirrored, std::uint8_t* __restrict target) {
    if (mirrored) {
        // Mirrored, colours come from the opposite end of the row while alpha stays with the
        // output position.
        for (std::size_t column = 0; column < count; ++column)
            StoreLittleEndian32(target + 4 * column,
                                CombineQuad(colors + 4 * (count - 1 - column), alphas + 4 * column));
        return;
    }
    for (std::size_t column = 0; column < count; ++column)
        StoreLittleEndian32(target + 4 * column, CombineQuad(colors + 4 * column, alphas + 4 * column));
}

void Widen555To565Portable(const std::uint8_t* __restrict source, std::size_t count, bool mirrored,
                           std::uint8_t* __restrict target) {
    if (mirrored) {
        for (std::size_t column = 0; column < count; ++column)
            StoreLittleEndian16(target + 2 * column,
                                Word565Of555(LoadLittleEndian16(source + 2 * (count - 1 - column))));
        return;
    }
    for (std::size_t column = 0; column < count; ++column)
        StoreLittleEndian16(target + 2 * column, Word565Of555(LoadLittleEndian16(source + 2 * column)));
}

// Four pairs of a 64-bit word through the pair table; each result lands where its pair was.
std::uint64_t MapFourPairs(std::uint64_t value, const std::uint16_t* __restrict pairTable) {
    std::uint64_t mapped = 0;
    for (int shift = 0; shift < 64; shift += 16)
        mapped |= static_cast<std::uint64_t>(pairTable[(value >> shift) & 0xFFFFu]) << shift;
    return mapped;
}

void MapBytesPortable(const std::uint8_t* __restrict source, std::size_t count, bool mirrored,
                      const std::uint8_t* __restrict byteTable, const std::uint16_t* __restrict pairTable,
                      std::uint8_t* __restrict target) {
    std::size_t index = 0;
    if (mirrored) {
        for (; index + 8 <= count; index += 8)
            Store64(target + index, __builtin_bswap64(MapFourPairs(Load64(source + count - index - 8), pairTable)));
        for (; index < count; ++index) target[index] = byteTable[source[count - 1 - index]];
        return;
    }
    for (; index + 8 <= count; index += 8) Store64(target + index, MapFourPairs(Load64(source + index), pairTable));
    for (; index < count; ++index) target[index] = byteTable[source[index]];
}

#if defined(CORVANE_X86_KERNELS)

// Vector steps. Each handles the whole vectors of a row from its left end of the output and
// answers how many pixels it wrote; the portable steps write the rest.

#define CORVANE_AVX2 __attribute__((target("avx2")))
#define CORVANE_SSSE3 __attribute__((target("ssse3")))

bool HasAvx2() {
    // The processor check runs once, on the first call; the allowed flag is read on every call, so
    // AllowVectorKernels takes effect immediately.
    static const bool has = __builtin_cpu_supports("avx2");
    return has && vectorKernelsAllowed.load(std::memory_order_relaxed);
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && vectorKernelsAllowed.load(std::memory_order_relaxed);
}

CORVANE_AVX2 __m256i Load256(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}
CORVANE_AVX2 void Store256(std::uint8_t* bytes, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
}

// The 32 bytes in reverse order: reversed inside each 16-byte lane, then the lanes swapped.
CORVANE_AVX2 __m256i ReverseBytes256(__m256i value) {
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11,
                                             10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(value, reverse), 0x4E);
}

CORVANE_AVX2 __m256i ReverseWords256(__m256i value) {
    // The shuffle keeps each word's two bytes in order within the lane, so the lane swap leaves
    // the sixteen words reversed.
    const __m256i reverse = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10,
                                             11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(value, reverse), 0x4E);
}

CORVANE_AVX2 std::size_t ReverseBytesAvx2(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    std::size_t index = 0;
    // Only whole 32-byte blocks are handled here; the returned count tells the portable step where
    // to resume.
    for (; index + 32 <= count; index += 32)
        Store256(target + index, ReverseBytes256(Load256(source + count - index - 32)));
    return index;
}

CORVANE_AVX2 std::size_t ReverseWordsAvx2(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    const std::size_t bytes = 2 * count;
    std::size_t index = 0;
    for (; index + 32 <= bytes; index += 32)
        Store256(target + index, ReverseWords256(Load256(source + bytes - index - 32)));
    // Bytes done are turned back into words. For 20 words, or 40 bytes, one 32-byte block runs and
    // 16 words are returned.
    return index / 2;
}

// Nibbles swapped, or bits reversed through two 16-entry tables of reversed nibbles, in every byte.
CORVANE_AVX2 std::size_t ReversePackedAvx2(const std::uint8_t* source, std::size_t bytes, int bitsPerPixel,
                                           std::uint8_t* target) {
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
    const __m256i reversedHigh = _mm256_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15, 0, 8, 4, 12, 2,
                                                  10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15);
    // Entries are at most 15, so a 16-bit shift by four moves each into its byte's high nibble
    // without spilling into the next byte.
    const __m256i reversedLow = _mm256_slli_epi16(reversedHigh, 4);
    std::size_t index = 0;
    for (; index + 32 <= bytes; index += 32) {
        const __m256i reversed = ReverseBytes256(Load256(source + bytes - index - 32));
        const __m256i low = _mm256_and_si256(reversed, lowNibbles);
        // The shift is per 16-bit element, so bits shifted in from the neighbouring byte are
        // masked away.
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(reversed, 4), lowNibbles);
        // At 1 bit the reversed low nibble becomes the high nibble and the reversed high nibble
        // the low one, which reverses all eight bits. At 4 bits the nibbles are only swapped.
        const __m256i result = bitsPerPixel == 1 ? _mm256_or_si256(_mm256_shuffle_epi8(reversedLow, low),
                                                                   _mm256_shuffle_epi8(reversedHigh, high))
                                                 : _mm256_or_si256(_mm256_slli_epi16(low, 4), high);
        Store256(target + index, result);
    }
    return index;
}

CORVANE_AVX2 std::size_t CombineQuadsAvx2(const std::uint8_t* colors, const std::uint8_t* alphas, std::size_t count,
                                          bool mirrored, std::uint8_t* target) {
    // blendv tests each byte's top bit, so only every fourth byte, the alpha byte, is taken from
    // the alpha row.
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    std::size_t column = 0;
    for (; column + 8 <= count; column += 8) {
        // Mirrored, eight colours are loaded from the mirrored place and put in reverse order by
        // the 32-bit permute.
        __m256i color = Load256(colors + 4 * (mirrored ? count - column - 8 : column));
        if (mirrored) color = _mm256_permutevar8x32_epi32(color, reverse);
        Store256(target + 4 * column, _mm256_blendv_epi8(color, Load256(alphas + 4 * column), alphaBytes));
    }
    return column;
}

CORVANE_AVX2 std::size_t Widen555To565Avx2(const std::uint8_t* source, std::size_t count, bool mirrored,
                                           std::uint8_t* target) {
    // Bits 5 to 14 move up one place into bits 6 to 15, the five low bits stay, and bit 5 becomes
    // zero.
    const __m256i redGreen = _mm256_set1_epi16(static_cast<short>(0xFFC0));
    const __m256i blue = _mm256_set1_epi16(0x001F);
    std::size_t column = 0;
    for (; column + 16 <= count; column += 16) {
        __m256i words = Load256(source + 2 * (mirrored ? count - column - 16 : column));
        if (mirrored) words = ReverseWords256(words);
        const __m256i widened =
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(words, 1), redGreen), _mm256_and_si256(words, blue));
        Store256(target + 2 * column, widened);
    }
    return column;
}

// Bytes copied or reversed, then each of the few indices that change replaced where it was read.
CORVANE_AVX2 std::size_t MapFewBytesAvx2(const std::uint8_t* source, std::size_t count, bool mirrored,
                                         const ByteMap& map, std::uint8_t* target) {
    std::size_t index = 0;
    for (; index + 32 <= count; index += 32) {
        __m256i read = Load256(source + (mirrored ? count - index - 32 : index));
        if (mirrored) read = ReverseBytes256(read);
        __m256i mapped = read;
        // Every comparison is made against the unmapped bytes, so a byte changed to a value that
        // is itself in the list is not changed a second time.
        for (std::size_t change = 0; change < map.changedCount; ++change) {
            const __m256i found = _mm256_cmpeq_epi8(read, _mm256_set1_epi8(static_cast<char>(map.changedFrom[change])));
            mapped = _mm256_blendv_epi8(mapped, _mm256_set1_epi8(static_cast<char>(map.changedTo[change])), found);
        }
        Store256(target + index, mapped);
    }
    return index;
}

// Five pixels (15 bytes) a step: 16 bytes are loaded ending at the last byte of the five, so the
// first loaded byte lies before them, and 16 bytes are stored, the last one overwritten by the next
// step; steps stop while the loads and stores stay inside the row.
CORVANE_SSSE3 std::size_t ReverseTriplesSsse3(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    // Output pixel k takes the loaded bytes of pixel 4 - k, offset by one for the leading byte.
    // The last output byte takes the leading byte and is overwritten later.
    const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0);
    std::size_t column = 0;
    // With count 11, steps run at columns 0 and 5, loading from source bytes 17 and 2. The
    // portable step then writes column 10, overwriting target byte 30.
    for (; column + 6 <= count; column += 5) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * (count - column - 5) - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * column), _mm_shuffle_epi8(loaded, reverse));
    }
    return column;
}

#endif

}  // namespace

// Relaxed order: the flag only picks which step later calls use.
void AllowVectorKernels(bool allowed) { vectorKernelsAllowed.store(allowed, std::memory_order_relaxed); }

void ReverseBytes(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasAvx2()) done = ReverseBytesAvx2(source, count, target);
#endif
    // The remaining count - done target bytes mirror the first count - done source bytes, so the
    // source is passed without an offset.
    ReverseBytesPortable(source, count - done, target + done);
}

void ReverseWords(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasAvx2()) done = ReverseWordsAvx2(source, count, target);
#endif
    // As with bytes, the words left are the first ones of the source; only the target moves on,
    // two bytes per word done.
    ReverseWordsPortable(source, count - done, target + 2 * done);
}

void ReverseTriples(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasSsse3()) done = ReverseTriplesSsse3(source, count, target);
#endif
    // The pixels left are the first of the source, mirrored into the target after three bytes per
    // pixel done.
    ReverseTriplesPortable(source, count - done, target + 3 * done);
}

void ReversePackedPixels(const std::uint8_t* source, std::size_t byteCount, int bitsPerPixel, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasAvx2()) done = ReversePackedAvx2(source, byteCount, bitsPerPixel, target);
#endif
    // As with bytes, the bytes left are the start of the source, written after the bytes the
    // vector step filled.
    ReversePackedPortable(source, byteCount - done, bitsPerPixel, target + done);
}

void CombineQuads(const std::uint8_t* colors, const std::uint8_t* alphas, std::size_t count, bool mirrored,
                  std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasAvx2()) done = CombineQuadsAvx2(colors, alphas, count, mirrored, target);
#endif
    // Mirrored, the pixels left are the first of the colour row; the alpha bytes follow the output.
    CombineQuadsPortable(mirrored ? colors : colors + 4 * done, alphas + 4 * done, count - done, mirrored,
                         target + 4 * done);
}

void Widen555To565(const std::uint8_t* source, std::size_t count, bool mirrored, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    if (HasAvx2()) done = Widen555To565Avx2(source, count, mirrored, target);
#endif
    // Mirrored, the words left are the first of the source row; unmirrored, the source moves on
    // with the target.
    Widen555To565Portable(mirrored ? source : source + 2 * done, count - done, mirrored, target + 2 * done);
}

void MapBytes(const std::uint8_t* source, std::size_t count, bool mirrored, const ByteMap& map, std::uint8_t* target) {
    std::size_t done = 0;
#if defined(CORVANE_X86_KERNELS)
    // The vector step handles at most kMostChanged changed values; a map with more uses the tables
    // alone.
    if (map.changedCount <= ByteMap::kMostChanged && HasAvx2())
        done = MapFewBytesAvx2(source, count, mirrored, map, target);
#endif
    // Unmirrored, the source resumes where the vector step stopped; mirrored, what remains is the
    // start of the source.
    MapBytesPortable(mirrored ? source : source + done, count - done, mirrored, map.table, map.pairTable,
                     target + done);
}

}  // namespace corvane
