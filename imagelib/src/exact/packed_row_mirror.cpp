#include "packed_row_mirror.h"

#include <array>
#include <cstring>

#include "row_kernels.h"

namespace corvane {

namespace {

// For each byte, the byte with its four 2-bit pixels in reverse order (1- and 4-bit pixels have
// vector kernels of their own).
const std::array<std::uint8_t, 256>& TwoBitPixelsReversed() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> reversed{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            reversed[byte] =
                static_cast<std::uint8_t>((byte >> 6) | ((byte >> 2) & 0x0C) | ((byte << 2) & 0x30) | (byte << 6));
        }
        return reversed;
    }();
    return table;
}

// Pixels narrower than a byte, packed from each byte's top bits. The used bytes reversed with their
// pixels put the picture's pixels at the end, `shift` bits late: they move up that far, and the
// bits after the last pixel come back from the source.
void MirrorPackedPixels(const std::uint8_t* source, std::uint8_t* target, std::size_t width, int bits) {
    const std::size_t usedBits = width * static_cast<std::size_t>(bits);
    const std::size_t usedBytes = (usedBits + 7) / 8;
    if (bits == 2) {
        const auto& table = TwoBitPixelsReversed();
        for (std::size_t index = 0; index < usedBytes; ++index) target[index] = table[source[usedBytes - 1 - index]];
    } else {
        ReversePackedPixels(source, usedBytes, bits, target);
    }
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
