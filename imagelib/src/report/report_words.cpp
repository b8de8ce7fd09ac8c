/*
 * Turns parsed header values into the phrases a file report prints: the info header's size and
 * kind, a compression name with its number, resolution and colours used when the header is long
 * enough to hold them, and the profile's position in the file.
 */
#include "report_words.h"

#include <corvane/bmp_headers.h>

namespace corvane {

std::string HeaderKind(const ExactLayout& layout) {
    const std::string size = std::to_string(layout.infoHeaderSize) + " bytes, ";
    // A 12-byte header is tested first, so the os2 flag names OS/2 2.x only for other sizes.
    if (layout.infoHeaderSize == 12) return size + "OS/2 1.x";
    if (layout.os2) return size + "OS/2 2.x";
    switch (layout.infoHeaderSize) {
        case 40: return size + "Windows 3.x";
        case 52: return size + "Windows 3.x with RGB masks";
        case 56: return size + "Windows 3.x with RGBA masks";
        case 108: return size + "Windows version 4";
        case 124: return size + "Windows version 5";
        default: return size + "unknown kind";
    }
}

std::string CompressionName(std::uint32_t compression) {
    // Every name ends in the raw value, e.g. an unrecognised 9 gives "unknown (9)".
    const std::string value = " (" + std::to_string(compression) + ")";
    switch (compression) {
        case kCompressionRgb: return "none" + value;
        case kCompressionRle8: return "RLE8" + value;
        case kCompressionRle4: return "RLE4" + value;
        case kCompressionBitFields: return "bit fields" + value;
        case kCompressionJpeg: return "JPEG picture" + value;
        case kCompressionPng: return "PNG picture" + value;
        case kCompressionAlphaBitFields: return "alpha bit fields" + value;
        default: return "unknown" + value;
    }
}

std::optional<std::pair<std::int32_t, std::int32_t>> Resolution(const FileReport& report) {
    const BmpInfoHeader& header = report.check.infoHeader;
    // Resolution ends at header byte 32; OS/2 headers give none.
    if (header.biSize < 32 || report.layout.os2) return std::nullopt;
    return std::pair{header.biXPelsPerMeter, header.biYPelsPerMeter};
}

std::optional<std::uint32_t> ColoursUsed(const FileReport& report) {
    const BmpInfoHeader& header = report.check.infoHeader;
    if (header.biSize < 36 || report.layout.os2) return std::nullopt;
    return header.biClrUsed;
}

std::uint64_t ProfileFileOffset(const ExactLayout& layout) {
    // The offset counts from the info header, which follows the file header; widening to 64 bits
    // first keeps it from wrapping.
    return kFileHeaderBytes + std::uint64_t{layout.profileOffset};
}

}  // namespace corvane
