#pragma once

// BMP files of every layout files are written in, drawn from a seed: uncompressed rows at every
// depth, bit fields with masks after or inside the info header, OS/2 1.x and 2.x headers, rows
// stored bottom-up or top-down, and run-length streams (RLE8, RLE4) with every kind of instruction.
// Every byte the format leaves free is random: padding, the bits after a row's last pixel, the gap
// before the pixels and what follows them (a 124-byte header's colour profile).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bmp_builder.h"

namespace testing_support {

// A family of layouts: the header sizes it is written with, its depth and compression.
struct LayoutKind {
    std::string name;
    std::vector<std::uint32_t> infoHeaderSizes;  // one is drawn per file
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    bool topDownAllowed = true;  // OS/2 and run-length rows are always bottom-up
};

// Every layout the exact flip takes.
const std::vector<LayoutKind>& AllLayoutKinds();
// Those with uncompressed rows.
std::vector<LayoutKind> UncompressedLayoutKinds();

// Everything that decides where the bytes of a file lie.
struct LayoutFileRecipe {
    std::uint32_t infoHeaderSize = 40;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;       // rows, a positive count
    bool topDown = false;          // stored with a negative height
    std::uint32_t colorsUsed = 0;  // biClrUsed; 0: the depth's full table (none above 8 bits)
    std::uint32_t gapBytes = 0;    // between the colour table and the pixels
    // After the pixels: random bytes, or in a 124-byte header a colour profile behind a small gap.
    std::uint32_t trailingBytes = 0;
    // The run-length stream to store; empty: drawn at random.
    Bytes runLengthStream;
};

// Colour table entries a file of `recipe` stores.
std::uint32_t TableEntriesOf(const LayoutFileRecipe& recipe);
// Masks stored between a 40-byte info header and the colour table: 3, 4 (alpha bit fields) or 0.
std::uint32_t MasksAfterHeaderOf(const LayoutFileRecipe& recipe);
// The bytes of an uncompressed stored row, padding included.
std::uint64_t StoredRowBytesOf(const LayoutFileRecipe& recipe);
bool IsOs2Header(std::uint32_t infoHeaderSize);

// A random recipe of `kind`: width 1 to 300, height 1 to 40, tables short, full or none, gaps and
// trailing bytes of a few bytes; top-down when `topDown` and the kind allows it.
LayoutFileRecipe DrawLayoutSpec(const LayoutKind& kind, bool topDown, std::mt19937& random);

// The file of `recipe` with random pixels, colours, masks, gap and trailing bytes.
Bytes WriteLayoutFile(const LayoutFileRecipe& recipe, std::mt19937& random);

// A random run-length stream for a picture of `width` x `height` at 8 (RLE8) or 4 (RLE4) bits:
// encoded and absolute runs, deltas, ends of line, and now and then an early end of bitmap.
Bytes RandomRunLengthStream(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::mt19937& random);

}  // namespace testing_support
