#pragma once

// The check of a file: whether the library accepts it, and where its colour table, its 16-bit masks
// and its pixel rows lie, or why it is refused, in the format's own words. Loading, the flip and
// the check all read the headers through DescribeStoredLayout, so they cannot disagree about a file.
// Threads: checks keep no state between calls, so checks of different files or streams may run at
// once. A check reads the library-wide pixel limit (pixel_limit.h) as it stands at that moment.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <corvane/bmp_headers.h>

namespace corvane {

// Why a file is refused, in the order the headers are checked.
enum class LayoutRefusal {
    None,
    NoSignature,            // the file does not start with "BM"
    HeadersCutShort,        // the file ends inside its 54 header bytes
    ShortInfoHeader,        // an info header shorter than the 40 bytes read (OS/2 1.x's 12 bytes aside):
                            // what follows it (colour table, pixels) stands where its fields are read
    RunLengthCompression,   // compressed rows (run-length at 4 or 8 bits)
    UnknownCompression,     // a compression value this library does not know
    BitFieldsAtOtherDepth,  // masks declared at a depth other than 16 bits
    UnsupportedDepth,       // bits per pixel other than 1, 4, 8, 16, 24, 32
    TopDownRows,            // a negative height: rows stored top-down
    EmptyPicture,           // a width or height below 1
    RowTooLarge,            // a stored row beyond 2^31 - 1 bytes
    AbovePixelLimit,        // more pixels than the library-wide pixel limit (or a flip's own) allows
    CutShort,               // rows missing: refused only by a flip asked to refuse such files
    MirrorTooLarge,         // the flipped file would pass the 4 GiB a BMP file holds
};

// The header values below bitDepth..height are filled in for a refused file too, as far as its
// headers were read, so that a refusal can name them.
struct StoredLayout {
    LayoutRefusal refusal = LayoutRefusal::None;
    std::uint32_t infoHeaderSize = 0;  // as the file gives it (12 for OS/2 1.x files)
    int bitDepth = 0;
    std::uint32_t compression = kCompressionRgb;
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

// The rows a file cut short lacks, in the words every refusal and warning uses:
// "cut short: 3 of 10 rows missing".
std::string DescribeMissingRows(std::uint64_t missingRows, std::int32_t height);

// What a check found out about a file.
struct FileCheck {
    int systemError = 0;  // the system's error number when the file cannot be opened or read; else 0
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;                 // read only after a "BM" signature
    bool headersComplete = false;             // all 54 header bytes arrived
    StoredLayout layout;                      // what the headers say
    std::optional<std::uint64_t> fileLength;  // for a regular file: its bytes from the picture's start
    std::uint64_t missingRows = 0;  // rows an accepted file cut short does not hold whole (loading fills them white)
    std::string reason;  // why the file is refused (the system's text or the format's words); empty when accepted

    bool Accepted() const { return systemError == 0 && layout.Accepted(); }
    // width x height of an accepted file; 0 otherwise.
    std::uint64_t Pixels() const;
    // The length of the file a save or flip of this picture writes: headers, the depth's whole
    // colour table or masks, and the rows. None for a refused file or beyond 64 bits; a BMP file
    // holds at most 2^32 - 1 bytes, so a larger one cannot be written.
    std::optional<std::uint64_t> WrittenFileBytes() const;
    // The 54 header bytes as read, stored again field by field (for an accepted file, the very bytes).
    void StoreHeaderBytes(std::uint8_t (&bytes)[kHeadersBytes]) const;
};

// Checks the file at `path` (the library's narrow path, as Load takes it), which it opens and closes
// itself. A directory, a missing or unreadable file answers the system's error.
FileCheck CheckFile(const char* path) noexcept;

// Checks an open stream, reading the headers from its current position and no further; the picture
// is taken to start there (for a regular file, its length is what remains from there). A read that
// fails answers the system's error (EIO when it gives none). The stream stays the caller's, open,
// standing after the header bytes read: the check neither seeks nor closes it.
FileCheck CheckStream(std::FILE* file) noexcept;

}  // namespace corvane
