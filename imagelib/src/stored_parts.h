#pragma once

// The parts of a BMP file besides its rows: the headers written, the colour table read and written,
// the 16-bit masks written. Load and Save use them, and so does the flip that works on stored rows,
// so the two ways read and give the same bytes.

#include <cstdint>
#include <cstdio>

#include "bmp_headers.h"

namespace corvane {

class BmpImage;

// Stores the 54 header bytes of a written file: a 40-byte info header, the colour table or masks
// right after it, and a resolution of 0 written as 3780. False when the file would not fit the
// 32-bit size fields or a row would not fit a row buffer.
bool StoreWrittenHeaders(std::int32_t width, std::int32_t height, std::int32_t bitDepth, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter, std::uint8_t (&headers)[kHeadersBytes]);

// Reads the `count` entries the file stores into the image's colour table; entries the file does not
// store become white. An entry whose read fails keeps its colour.
void ReadColorTableEntries(std::FILE* file, int count, BmpImage& image);

// Every entry of the depth's colour table (2, 16 or 256 of them) as blue, green, red, alpha.
bool WriteColorTableEntries(std::FILE* file, const BmpImage& image);

// The 5-6-5 masks of a written 16-bit file, each as a 4-byte value.
bool WriteSixteenBitMasks(std::FILE* file);

}  // namespace corvane
