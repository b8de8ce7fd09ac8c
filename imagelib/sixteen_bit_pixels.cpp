#include "sixteen_bit_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "allocation.h"
#include "bmp_image.h"
#include "bmp_layout.h"
#include "byte_io.h"

namespace corvane {

ColorField::ColorField(std::uint16_t fieldMask) : mask(fieldMask) {
    if (mask == 0) return;
    lowestBit = std::countr_zero(mask);
    bitCount = 16 - std::countl_zero(mask) - lowestBit;
}

std::uint8_t ColorField::Extract(std::uint16_t word) const {
    if (bitCount == 0) return 0;
    const unsigned field = static_cast<unsigned>(word & mask) >> lowestBit;
    if (bitCount <= 8) return static_cast<std::uint8_t>(field << (8 - bitCount));
    return static_cast<std::uint8_t>(field >> (bitCount - 8));
}

namespace {

// Each mask is the low 16 bits of a 4-byte value; one that cannot be read keeps its default.
SixteenBitMasks ReadMasks(std::FILE* file) {
    SixteenBitMasks masks;
    for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
        std::uint8_t upperBytes[2];
        ReadLittleEndian16(file, *mask);
        ReadFully(upperBytes, 2, 1, file);
    }
    return masks;
}

struct WordDecoder {
    ColorField red, green, blue;

    void Apply(std::uint16_t word, Pixel& pixel) const {
        pixel.red = red.Extract(word);
        pixel.green = green.Extract(word);
        pixel.blue = blue.Extract(word);
    }
};

}  // namespace

// Rows are read whole. Once the data ends, every later pixel repeats the last complete word; when
// no word was read at all the pixels stay white.
bool BmpImage::ReadSixteenBitRows(std::FILE* file, std::uint32_t compression, std::uint64_t gap) {
    const SixteenBitMasks masks = compression == BI_RGB ? SixteenBitMasks{} : ReadMasks(file);
    SkipBytes(file, gap);
    const WordDecoder decoder{ColorField(masks.red), ColorField(masks.green), ColorField(masks.blue)};

    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(width, 16));
    std::unique_ptr<std::uint8_t[]> buffer = TryAllocateArray<std::uint8_t>(rowBytes);
    if (!buffer) return false;
    bool haveWord = false;
    std::uint16_t lastWord = 0;
    for (int row = height - 1; row >= 0; --row) {
        const std::size_t bytesRead = std::fread(buffer.get(), 1, rowBytes, file);
        const int completeWords = static_cast<int>(std::min<std::size_t>(bytesRead / 2, static_cast<std::size_t>(width)));
        for (int column = 0; column < completeWords; ++column) {
            lastWord = LoadLittleEndian16(buffer.get() + 2 * column);
            decoder.Apply(lastWord, columns[column][row]);
        }
        haveWord = haveWord || completeWords > 0;
        if (bytesRead == rowBytes) continue;
        if (!haveWord) break;
        for (int column = completeWords; column < width; ++column) decoder.Apply(lastWord, columns[column][row]);
        for (int rowAbove = row - 1; rowAbove >= 0; --rowAbove) {
            for (int column = 0; column < width; ++column) decoder.Apply(lastWord, columns[column][rowAbove]);
        }
        break;
    }
    return true;
}

bool BmpImage::WriteSixteenBitRows(std::FILE* file) const {
    std::uint8_t maskBytes[12] = {};
    StoreLittleEndian16(maskBytes + 0, kWrittenMasks.red);
    StoreLittleEndian16(maskBytes + 4, kWrittenMasks.green);
    StoreLittleEndian16(maskBytes + 8, kWrittenMasks.blue);
    if (std::fwrite(maskBytes, 1, sizeof maskBytes, file) != sizeof maskBytes) return false;

    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(width, 16));
    std::unique_ptr<std::uint8_t[]> buffer = TryAllocateArray<std::uint8_t>(rowBytes, true);
    if (!buffer) return false;
    for (int row = height - 1; row >= 0; --row) {
        for (int column = 0; column < width; ++column) {
            StoreLittleEndian16(buffer.get() + 2 * column, PackWord565(columns[column][row]));
        }
        if (std::fwrite(buffer.get(), 1, rowBytes, file) != rowBytes) return false;
    }
    return true;
}

}  // namespace corvane
