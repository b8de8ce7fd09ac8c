#pragma once

// The exact flip: a BMP file written again with its pixels mirrored and every other byte kept (file
// and info headers, masks, the whole colour table, any gap before the pixels and anything after
// them). It takes every layout BMP files are written in: uncompressed rows at 1, 2, 4, 8, 16, 24, 32
// and 64 bits, bit fields at 16 and 32 bits, rows stored bottom-up or top-down, OS/2 headers, and
// run-length compressed rows (RLE8, RLE4), which are decoded row by row, mirrored and encoded
// again. It works in bounded memory at any shape.
// Threads: as FlipFile: concurrent flips of different files are safe.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <corvane/flip.h>

namespace corvane {

inline constexpr std::uint32_t kCompressionJpeg = 4;            // BI_JPEG: an embedded JPEG picture
inline constexpr std::uint32_t kCompressionPng = 5;             // BI_PNG: an embedded PNG picture
inline constexpr std::uint32_t kCompressionAlphaBitFields = 6;  // BI_ALPHABITFIELDS: four masks after the header

// A file's layout as the exact flip reads it: every field a --info listing shows.
struct ExactLayout {
    int systemError = 0;  // the system's error number when the file cannot be opened or read; else 0
    // Why the exact flip refuses the file, in the format's words ("embedded JPEG picture
    // (compression 4)"), or the system's; empty when it flips it.
    std::string refusal;
    std::uint64_t fileLength = 0;
    std::uint32_t declaredFileLength = 0;  // bfSize, as stored
    std::uint32_t pixelOffset = 0;         // bfOffBits: where the pixel array starts
    std::uint32_t infoHeaderSize = 0;      // 12, 16 to 64, 108 or 124
    bool os2 = false;                      // an OS/2 header: 12 bytes (1.x) or 16 to 64 bytes but 40, 52, 56 (2.x)
    std::int32_t width = 0;
    std::int32_t height = 0;  // as stored: negative when the rows are stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitDepth = 0;
    std::uint32_t compression = kCompressionRgb;
    std::uint32_t imageSize = 0;  // biSizeImage, as stored
    bool hasMasks = false;        // colour masks apply (bit fields)
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaMask = 0;
    // The masks an info header of 52 bytes or more (not OS/2) stores, also where its compression
    // uses none: red, green, blue, and alpha from 56 bytes on. storedMaskCount is 3 or 4; 0: none.
    int storedMaskCount = 0;
    std::uint32_t storedMasks[4] = {};
    std::uint32_t tableOffset = 0;    // where the colour table starts
    std::uint32_t tableEntries = 0;   // entries stored before the pixels
    int tableEntryBytes = 4;          // 3 in OS/2 1.x files
    std::uint64_t rowBytes = 0;       // an uncompressed stored row, padding included; 0 for run-length rows
    std::uint64_t pixelBytes = 0;     // the pixel array: rows x rowBytes, or the run-length stream the file holds
    std::uint64_t missingRows = 0;    // uncompressed rows the file does not hold whole
    std::uint32_t profileOffset = 0;  // a 124-byte header's colour profile, from the info header's start; 0: none
    std::uint32_t profileBytes = 0;

    bool TopDown() const { return height < 0; }
    bool RunLength() const { return compression == kCompressionRle8 || compression == kCompressionRle4; }
    bool Flippable() const { return systemError == 0 && refusal.empty(); }
};

// Reads the layout of the file at `path` (the library's narrow path); reads its headers and colour
// table, never its pixels.
ExactLayout ReadExactLayout(const char* path) noexcept;

// The layout the first `count` bytes of a file of `fileLength` bytes give, as ReadExactLayout reads
// it from the file: for a stream read no further than its headers (the first kExactHeadBytes, or up
// to its pixels if they start sooner), with the length unknown given as the largest value.
inline constexpr std::size_t kExactHeadBytes = 14 + 124 + 16;
ExactLayout DescribeExactLayout(const std::uint8_t* bytes, std::size_t count, std::uint64_t fileLength) noexcept;

// What FlipFileExactly with `options` answers for a file of this layout before it reads a pixel:
// Flipped when it would go on, else the refusal (the layout's own, a picture above the pixel limit,
// an uncompressed pixel array that alone ends beyond the 4 GiB a BMP file holds) with its reason. A
// run-length picture counts its pixels against the tightest of maxPixels, maxPixelsHeldWhole and
// the library-wide PixelLimit(), for its mirror may take far more bytes than its stream.
// Rows missing are not judged here: a stream's layout may have been read from its first bytes.
FlipResult AdmitToFlipExactly(const ExactLayout& layout, const FlipOptions& options = {}) noexcept;

// Writes the file at `inputPath` to `outputPath` with its pixels mirrored in `direction` and every
// other byte as it was; FlipDirection::Unmirrored copies it unchanged. Whole stored pixels move, all
// their bits with them; the padding at a row's end stays at its end. Run-length rows are encoded
// again with the same compression: pixels the input skips stay skipped, bfSize and biSizeImage give
// the new lengths and a colour profile after the pixels moves with them.
// Options: maxPixels and refuseCutShort as for FlipFile (a run-length stream that breaks off counts
// as cut short); missing uncompressed rows are written as zero bytes, a broken-off stream ends
// where it breaks. Outputs are written and replaced as FlipFile writes them, with the same outcomes.
FlipResult FlipFileExactly(const char* inputPath, const char* outputPath, FlipDirection direction,
                           const FlipOptions& options = {}) noexcept;

#if defined(_WIN32)
// The same for paths in UTF-16, as FlipFile's UTF-16 overload takes them.
FlipResult FlipFileExactly(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                           const FlipOptions& options = {}) noexcept;
#endif

// The same for a file held in a stream rather than named by a path: `input` holds the file's
// `inputLength` bytes from its start and can be read from any place (a memory stream over a byte
// buffer, a regular file); the flipped file is written to `output` from where it stands, in order,
// then flushed: byte for byte what FlipFileExactly writes for a file of those bytes, with the same
// result. What the headers place beyond `inputLength` is missing, as in a file cut short. Nothing is
// committed or put back: after a failure the output holds part of the file, for the caller to
// discard. InputRefused when a read fails or ends early, OutputFailed when a write or the flush
// fails. Both streams stay the caller's, open.
FlipResult FlipStreamExactly(std::FILE* input, std::uint64_t inputLength, std::FILE* output, FlipDirection direction,
                             const FlipOptions& options = {}) noexcept;

}  // namespace corvane
