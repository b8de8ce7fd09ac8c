#pragma once

#include <cstdint>

#include <corvane/pixel.h>

namespace corvane {

// Where one colour component sits in a 16-bit pixel word.
class ColorField {
public:
    explicit ColorField(std::uint16_t mask);
    // The component as a byte: a field of k bits fills the top k bits of the byte; a field wider
    // than 8 bits keeps its top 8 bits; an empty mask gives 0.
    std::uint8_t Extract(std::uint16_t word) const {
        const unsigned field = static_cast<unsigned>(word & mask) >> lowestBit;
        return static_cast<std::uint8_t>((field << widenBy) >> narrowBy);
    }

private:
    std::uint16_t mask;
    int lowestBit = 0;
    int widenBy = 0;   // 8 - width for a field of at most 8 bits
    int narrowBy = 0;  // width - 8 for a wider field
};

// The three fields of a 16-bit file: 5-5-5 unless the file declares its own masks.
struct SixteenBitMasks {
    std::uint16_t red = 0x7C00;
    std::uint16_t green = 0x03E0;
    std::uint16_t blue = 0x001F;
};

// The word written for a pixel: 5-6-5, red in bits 15-11, green 10-5, blue 4-0; alpha is dropped.
inline std::uint16_t PackWord565(const Pixel& pixel) {
    return static_cast<std::uint16_t>((pixel.red / 8) * 2048 + (pixel.green / 4) * 32 + pixel.blue / 8);
}

// Turns pixel words into colours under a file's masks; alpha is left as it was.
struct SixteenBitDecoder {
    explicit SixteenBitDecoder(const SixteenBitMasks& masks) : red(masks.red), green(masks.green), blue(masks.blue) {}

    void Apply(std::uint16_t word, Pixel& pixel) const {
        pixel.red = red.Extract(word);
        pixel.green = green.Extract(word);
        pixel.blue = blue.Extract(word);
    }

    ColorField red, green, blue;
};

inline constexpr SixteenBitMasks kWrittenMasks{0xF800, 0x07E0, 0x001F};

}  // namespace corvane
