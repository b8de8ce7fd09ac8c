#pragma once

// The parts of a BMP file besides its rows: the headers read and written, the colour table and the
// 16-bit masks read and written. Load and Save use them, and so does the flip that works on stored rows,
// so the two ways read and give the same bytes.

#include <cstdint>
#include <cstdio>
#include <optional>

#include "bmp_headers.h"
#include "sixteen_bit_pixels.h"
#include <corvane/file_check.h>

namespace corvane {

class BmpImage;

// The two headers of a file and what they say.
struct StoredHeaders {
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    bool complete = false;    // all 54 header bytes arrived
    bool readFailed = false;  // a read failed (not the end of the file): the file cannot be trusted
    StoredLayout layout;
};

// Reads the headers from the stream's position (the info header only after a "BM" signature) and
// describes the file; `fileLength` as for DescribeStoredLayout. Headers a failed read cut short are
// refused as cut short, with `readFailed` set.
StoredHeaders ReadStoredHeaders(std::FILE* file, std::optional<std::uint64_t> fileLength = std::nullopt);

// Stores the 54 header bytes of a written file: a 40-byte info header, the colour table or masks
// right after it, and a resolution of 0 written as 3780. False when the file would not fit the
// 32-bit size fields or a row would not fit a row buffer.
bool StoreWrittenHeaders(std::int32_t width, std::int32_t height, std::int32_t bitDepth, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter, std::uint8_t (&headers)[kHeadersBytes]);

// Reads the `count` entries the file stores into the image's colour table; entries the file does not
// store become white; an entry the file ends before keeps its colour. False when a read fails: the
// stream's error, not its end.
bool ReadColorTableEntries(std::FILE* file, int count, BmpImage& image);

// Reads the three masks that follow the 54 header bytes into `masks`. Each is the low 16 bits of a
// 4-byte value; one the file ends before keeps its default. False when a read fails (not the end).
bool ReadSixteenBitMasks(std::FILE* file, SixteenBitMasks& masks);

// Reads the colour table or the masks, then the rows, into `image` as Load does, after the headers
// were read from the stream's start. False when the file is refused, memory for the grid cannot be
// had or a read fails; the image is then 1 by 1 white at depth 1.
bool LoadAfterHeaders(std::FILE* file, const StoredHeaders& headers, BmpImage& image);

// Every entry of the depth's colour table (2, 16 or 256 of them) as blue, green, red, alpha.
bool WriteColorTableEntries(std::FILE* file, const BmpImage& image);

// The 5-6-5 masks of a written 16-bit file, each as a 4-byte value.
bool WriteSixteenBitMasks(std::FILE* file);

}  // namespace corvane
