#pragma once

// The one reading of a BMP file's two headers: whether the file is accepted, and where its colour
// table, its 16-bit masks and its pixel rows lie. The loader, the flip that works on stored rows
// and the tool's checks all ask this function, so they cannot disagree about a file.

#include <cstdint>
#include <optional>
#include <string>

#include "bmp_headers.h"

namespace corvane {

// Why a file is refused, in the order the headers are checked.
enum class LayoutRefusal {
    None,
    NoSignature,            // the file does not start with "BM"
    HeadersCutShort,        // the file ends inside its 54 header bytes
    RunLengthCompression,   // compressed rows (run-length at 4 or 8 bits)
    UnknownCompression,     // a compression value this library does not know
    BitFieldsAtOtherDepth,  // masks declared at a depth other than 16 bits
    UnsupportedDepth,       // bits per pixel other than 1, 4, 8, 16, 24, 32
    TopDownRows,            // a negative height: rows stored top-down
    EmptyPicture,           // a width or height below 1
    RowTooLarge,            // a stored row beyond 2^31 - 1 bytes
    AbovePixelLimit,        // more pixels than the library-wide pixel limit allows
};

// The header values below bitDepth..height are filled in for a refused file too, as far as its
// headers were read, so that a refusal can name them.
struct StoredLayout {
    LayoutRefusal refusal = LayoutRefusal::None;
    std::uint32_t infoHeaderSize = 0;  // as the file gives it (12 for OS/2 1.x files)
    int bitDepth = 0;
    std::uint32_t compression = BI_RGB;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t rowBytes = 0;             // stored row size, padding included
    std::uint64_t tableOffset = 0;          // where the colour table starts (1, 4, 8 bits)
    int tableEntries = 0;                   // entries the file stores, at most the depth's table size
    bool hasMasks = false;                  // 16 bits with three 4-byte masks after the 54 header bytes
    std::uint64_t pixelOffset = 0;          // where the bottom stored row starts
    std::optional<std::uint64_t> pixelEnd;  // the end of the top stored row; none when beyond 64 bits
    bool complete = false;                  // the file's length is known and holds every row

    bool Accepted() const { return refusal == LayoutRefusal::None; }
};

// `headersComplete` says whether all 54 header bytes were read; `fileLength` is the file's size when
// known (a regular file), and decides `complete`.
StoredLayout DescribeStoredLayout(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader,
                                  bool headersComplete, std::optional<std::uint64_t> fileLength = std::nullopt);

// Why the file is refused, in the format's own words and with the header values concerned, e.g.
// "run-length compression (RLE8)" or "depth of 2 bits per pixel"; empty for an accepted file.
std::string DescribeRefusal(const StoredLayout& layout);

}  // namespace corvane
