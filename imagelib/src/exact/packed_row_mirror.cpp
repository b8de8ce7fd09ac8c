#include "packed_row_mirror.h"

#include <array>
#include <cstring>

#include "row_kernels.h"

namespace corvane {

namespace {

// For each byte, the byte with its pixels of `bits` bits in reverse order.
std::array<std::uint8_t, 256> PixelOrderReversed(int bits) {
    std::array<std::uint8_t, 256> table{};
    const int mask = (1 << bits) - 1;
    for (int byte = 0; byte < 256; ++byte) {
        int reversed = 0;
        for (int shift = 0; shift < 8; shift += bits) reversed |= ((byte >> shift) & mask) << (8 - bits - shift);
        table[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}

const std::array<std::uint8_t, 256>& PixelOrderTable(int bits) {
    static const std::array<std::uint8_t, 256> single = PixelOrderReversed(1);
    static const std::array<std::uint8_t, 256> pairs = PixelOrderReversed(2);
    static const std::array<std::uint8_t, 256> nibbles = PixelOrderReversed(4);
    return bits == 1 ? single : bits == 2 ? pairs : nibbles;
}

// Pixels narrower than a byte, packed from each byte's top bits. The used bytes reversed with their
// pixels put the picture's pixels at the end, `shift` bits late: they move up that far, and the
// bits after the last pixel come back from the source.
void MirrorPackedPixels(const std::uint8_t* source, std::uint8_t* target, std::size_t width, int bits) {
    const std::size_t usedBits = width * static_cast<std::size_t>(bits);
    const std::size_t usedBytes = (usedBits + 7) / 8;
    const auto& table = PixelOrderTable(bits);
    for (std::size_t index = 0; index < usedBytes; ++index) target[index] = table[source[usedBytes - 1 - index]];
    const unsigned shift = static_cast<unsigned>(usedBytes * 8 - usedBits);
    if (shift == 0) return;
    for (std::size_t index = 0; index + 1 < usedBytes; ++index)
        target[index] = static_cast<std::uint8_t>((target[index] << shift) | (target[index + 1] >> (8 - shift)));
    const auto tailBits = static_cast<std::uint8_t>((1u << shift) - 1);
    std::uint8_t& last = target[usedBytes - 1];
    last = static_cast<std::uint8_t>((last << shift) | (source[usedBytes - 1] & tailBits));
}

template <std::size_t kPixelBytes>
void ReverseWholePixels(const std::uint8_t* source, std::uint8_t* target, std::size_t width) {
    const std::uint8_t* from = source + width * kPixelBytes;
    for (std::size_t index = 0; index < width; ++index) {
        from -= kPixelBytes;
        std::memcpy(target + index * kPixelBytes, from, kPixelBytes);
    }
}

}  // namespace

void MirrorStoredRow(const std::uint8_t* source, std::uint8_t* target, std::size_t width, int bitDepth,
                     std::size_t rowBytes) {
    switch (bitDepth) {
        case 1:
        case 2:
        case 4: MirrorPackedPixels(source, target, width, bitDepth); break;
        case 8: ReverseBytes(source, width, target); break;
        case 16: ReverseWords(source, width, target); break;
        case 24: ReverseTriples(source, width, target); break;
        case 32: ReverseWholePixels<4>(source, target, width); break;
        default: ReverseWholePixels<8>(source, target, width); break;
    }
    const std::size_t usedBytes = (width * static_cast<std::size_t>(bitDepth) + 7) / 8;
    std::memcpy(target + usedBytes, source + usedBytes, rowBytes - usedBytes);
}

}  // namespace corvane
