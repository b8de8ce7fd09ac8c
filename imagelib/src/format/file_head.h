#pragma once

// The head of a BMP file, everything that stands before its rows: the two headers, the colour
// table and the 16-bit masks. One function reads it and one writes it; Load, Save and the flip that
// works on stored rows all use them, so every way reads and gives the same bytes.

#include <cstdint>
#include <cstdio>
#include <optional>

#include <corvane/bmp_headers.h>
#include <corvane/file_check.h>

#include "palette.h"
#include "sixteen_bit_pixels.h"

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

// A file's head as read.
struct FileHead {
    StoredHeaders headers;
    Palette palette;        // at 1, 4 and 8 bits the depth's whole table; no entries otherwise
    SixteenBitMasks masks;  // at 16 bits with masks; the 5-6-5 defaults otherwise
};

enum class HeadReading {
    Read,        // accepted, with its table or masks as far as the file holds them
    Refused,     // the headers are refused (cut short by a failed read too: headers.readFailed)
    ReadFailed,  // a read of the table or masks failed (the stream's error, not its end)
    NoMemory,    // memory for the colour table could not be had
};

// Reads the head from the stream's position: the headers, then, for accepted ones, the masks or the
// colour table (the palette gets the file's depth). `fileLength` as for DescribeStoredLayout. The
// stream then stands after the table or masks (see HeadEnd).
HeadReading ReadFileHead(std::FILE* file, std::optional<std::uint64_t> fileLength, FileHead& head);

// The first step of ReadFileHead alone: the headers from the stream's position (the info header only
// after a "BM" signature), and what they say. Headers a failed read cut short are refused as cut
// short, with `readFailed` set.
StoredHeaders ReadStoredHeaders(std::FILE* file, std::optional<std::uint64_t> fileLength = std::nullopt);

// The second step, after the 54 header bytes were read: the masks at 16 bits, or the entries the
// file stores into `palette` (already reset to the file's depth at 1, 4, 8 bits); entries the file
// does not store become white; one the file ends before keeps its standard colour. Each
// mask is the low 16 bits of a 4-byte value; one the file ends before keeps its default. False
// when a read fails: the stream's error, not its end.
bool ReadTableOrMasks(std::FILE* file, const StoredLayout& layout, Palette& palette, SixteenBitMasks& masks);

// Where the stream stands after ReadTableOrMasks: the end of the masks or of the stored table.
std::uint64_t HeadEnd(const StoredLayout& layout);

// The length of the file written for a picture of this size and depth; none when it would not fit
// the 32-bit size fields or a row would not fit a row buffer.
std::optional<std::uint32_t> WrittenFileLength(std::int32_t width, std::int32_t height, std::int32_t bitDepth);

// Stores the 54 header bytes of a written file: a 40-byte info header, the colour table or masks
// right after it, and a resolution of 0 written as 3780. False when the file would not fit the
// 32-bit size fields or a row would not fit a row buffer.
bool StoreWrittenHeaders(std::int32_t width, std::int32_t height, std::int32_t bitDepth, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter, std::uint8_t (&headers)[kHeadersBytes]);

// Writes the head of a file: the header bytes StoreWrittenHeaders made, then at 1, 4 and 8 bits every
// entry of `table`, the depth's whole colour table (an image's or a palette's Entries()), at 16 bits
// the 5-6-5 masks as 4-byte values. False when a write fails or, at 1, 4 and 8 bits, `table` does
// not hold the depth's 2, 16 or 256 entries.
bool WriteFileHead(std::FILE* file, const std::uint8_t (&headers)[kHeadersBytes], int bitDepth,
                   std::span<const Pixel> table);

// Reads the colour table or the masks, then the rows, into `image` as Load does, after the headers
// were read from the stream's start. False when the file is refused, memory for the grid cannot be
// had or a read fails; the image is then 1 by 1 white at depth 1.
bool LoadAfterHeaders(std::FILE* file, const StoredHeaders& headers, BmpImage& image);

}  // namespace corvane
