#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// The inner loops of the stored-row flip: pixels of a stored row reversed, recombined or recoded,
// many at a time. Each uses the widest vector instructions the processor has (chosen once, at the
// first call) and falls back on portable code that works in 64-bit words on any host, whatever its
// byte order. Source and target never overlap. Counts are of pixels unless said otherwise.

// Whether the kernels may use vector instructions at all (they may unless told otherwise), so that
// tests reach the portable code on any processor.
void AllowVectorKernels(bool allowed);

// target[i] = source[count - 1 - i].
void ReverseBytes(const std::uint8_t* source, std::size_t count, std::uint8_t* target);
// The same for 2-byte pixels, each keeping its byte order.
void ReverseWords(const std::uint8_t* source, std::size_t count, std::uint8_t* target);
// The same for 3-byte pixels.
void ReverseTriples(const std::uint8_t* source, std::size_t count, std::uint8_t* target);
// `byteCount` bytes of 1- or 4-bit pixels (`bitsPerPixel`) in reverse order, the pixels of each
// byte reversed too: every pixel of the bytes ends up in mirrored position.
void ReversePackedPixels(const std::uint8_t* source, std::size_t byteCount, int bitsPerPixel, std::uint8_t* target);

// 4-byte pixels whose first three bytes come from `colors` (read right to left when `mirrored`)
// and whose fourth byte is that of `alphas` at the same position as the output pixel.
void CombineQuads(const std::uint8_t* colors, const std::uint8_t* alphas, std::size_t count, bool mirrored,
                  std::uint8_t* target);

// Little-endian 16-bit words with 5-5-5 fields (blue lowest) as the 5-6-5 words of the same
// colours: the green field moves up into the top five of its six bits, whose lowest becomes zero,
// as a 5-bit field read into the top bits of a byte and written back from its top six; red moves
// up one bit and the top bit of a word is dropped.
void Widen555To565(const std::uint8_t* source, std::size_t count, bool mirrored, std::uint8_t* target);
// The 5-6-5 word of one 5-5-5 word, as Widen555To565 computes it.
constexpr std::uint16_t Word565Of555(std::uint16_t word) {
    return static_cast<std::uint16_t>(((word << 1) & 0xFFC0u) | (word & 0x001Fu));
}

// A map of 8-bit indices: `table` (256 entries) maps one, `pairTable` (65536 entries) the two
// bytes of a 16-bit word read in the host's byte order, giving their two mapped bytes in the same
// order. Where only a few indices change, `changedFrom[i]` becoming `changedTo[i]` for i below
// `changedCount` (all others staying), vector code may compare for those instead.
struct ByteMap {
    static constexpr std::size_t kMostChanged = 16;
    const std::uint8_t* table = nullptr;
    const std::uint16_t* pairTable = nullptr;
    const std::uint8_t* changedFrom = nullptr;
    const std::uint8_t* changedTo = nullptr;
    std::size_t changedCount = kMostChanged + 1;  // more than kMostChanged: the tables only
};

// 8-bit indices through `map`, read right to left when `mirrored`.
void MapBytes(const std::uint8_t* source, std::size_t count, bool mirrored, const ByteMap& map, std::uint8_t* target);

}  // namespace corvane
