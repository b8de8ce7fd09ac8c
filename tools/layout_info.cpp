#include "layout_info.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::uint64_t kFileHeaderBytes = 14;

std::string Line(const char* name, const std::string& value) { return std::string(name) + ": " + value + "\n"; }

std::string Hexadecimal(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

std::string HeaderKind(const corvane::ExactLayout& layout) {
    const std::string size = std::to_string(layout.infoHeaderSize) + " bytes, ";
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
    const std::string value = " (" + std::to_string(compression) + ")";
    switch (compression) {
        case corvane::kCompressionRgb: return "none" + value;
        case corvane::kCompressionRle8: return "RLE8" + value;
        case corvane::kCompressionRle4: return "RLE4" + value;
        case corvane::kCompressionBitFields: return "bit fields" + value;
        case corvane::kCompressionJpeg: return "JPEG picture" + value;
        case corvane::kCompressionPng: return "PNG picture" + value;
        case corvane::kCompressionAlphaBitFields: return "alpha bit fields" + value;
        default: return "unknown" + value;
    }
}

std::string Masks(const corvane::ExactLayout& layout) {
    if (!layout.hasMasks) return "none";
    return "red " + Hexadecimal(layout.redMask) + ", green " + Hexadecimal(layout.greenMask) + ", blue " +
           Hexadecimal(layout.blueMask) + ", alpha " + Hexadecimal(layout.alphaMask);
}

std::string ColourTable(const corvane::ExactLayout& layout) {
    if (layout.tableEntries == 0) return "none";
    return std::to_string(layout.tableEntries) + " entries of " + std::to_string(layout.tableEntryBytes) +
           " bytes at offset " + std::to_string(layout.tableOffset);
}

std::string Rows(const corvane::ExactLayout& layout) {
    return std::to_string(layout.height) + (layout.TopDown() ? " (rows stored top-down)" : " (rows stored bottom-up)");
}

std::string PixelArray(const corvane::ExactLayout& layout, bool headsOnly) {
    const std::string where = " at offset " + std::to_string(layout.pixelOffset);
    if (layout.RunLength() && headsOnly) return "run-length stream" + where;
    if (layout.RunLength()) return "run-length stream of " + std::to_string(layout.pixelBytes) + " bytes" + where;
    return std::to_string(layout.pixelBytes) + " bytes" + where;
}

std::string Profile(const corvane::ExactLayout& layout) {
    if (layout.profileOffset == 0) return "none";
    return std::to_string(layout.profileBytes) + " bytes at offset " +
           std::to_string(kFileHeaderBytes + layout.profileOffset);
}

std::string Verdict(bool taken, const std::string& reason) { return taken ? "yes" : "no: " + reason; }

std::string LayoutLines(const corvane::ExactLayout& layout, bool headsOnly) {
    std::string text = Line("header", HeaderKind(layout));
    text += Line("width", std::to_string(layout.width));
    text += Line("height", Rows(layout));
    text += Line("bits per pixel", std::to_string(layout.bitDepth));
    text += Line("compression", CompressionName(layout.compression));
    text += Line("masks", Masks(layout));
    text += Line("colour table", ColourTable(layout));
    if (!layout.RunLength()) text += Line("row bytes", std::to_string(layout.rowBytes));
    text += Line("pixel array", PixelArray(layout, headsOnly));
    text += Line("missing rows",
                 headsOnly ? "not known (a stream is read up to its pixels only)" : std::to_string(layout.missingRows));
    text += Line("colour profile", Profile(layout));
    return text;
}

}  // namespace

std::string DescribeLayout(const LayoutSource& source) {
    const corvane::ExactLayout& layout = source.layout;
    std::string text;
    // Headers the exact flip cannot read give no layout worth showing.
    if (layout.infoHeaderSize != 0) text += LayoutLines(layout, source.headsOnly);
    text += Line("flip", Verdict(layout.Flippable(), layout.refusal));
    text += Line("--resave", Verdict(source.check.Accepted(), source.check.reason));
    return text;
}
