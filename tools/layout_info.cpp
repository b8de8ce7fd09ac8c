/*
 * Writes the "name: value" lines of a file's layout for the text listing. DescribeLayout writes
 * the layout lines only when the exact flip read a header size, then always adds whether the exact
 * flip and --resave take the file. Resolution and colours-used lines appear only when the info
 * header is long enough to hold them and is not OS/2; run-length pixels get no row bytes line.
 */
#include "layout_info.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Added to the stored profile offset so the shown offset counts from the file's start.
constexpr std::uint64_t kFileHeaderBytes = 14;

std::string Line(const char* name, const std::string& value) { return std::string(name) + ": " + value + "\n"; }

std::string Hexadecimal(std::uint32_t value) {
    char text[16];
    // Eight uppercase hexadecimal digits after 0x, e.g. 0x00FF0000; ten characters and the
    // terminator fit in 16.
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

}  // namespace

std::string HeaderKind(const corvane::ExactLayout& layout) {
    const std::string size = std::to_string(layout.infoHeaderSize) + " bytes, ";
    // 12 bytes is tested before the OS/2 flag, so only larger OS/2 headers are called 2.x; others
    // go by size, e.g. 40 gives "40 bytes, Windows 3.x".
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
    // Every name ends with the raw value, e.g. an unlisted 99 gives "unknown (99)".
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

std::optional<std::pair<std::int32_t, std::int32_t>> Resolution(const FileInfo& info) {
    const corvane::BmpInfoHeader& header = info.check.infoHeader;
    // biYPelsPerMeter ends at byte 32 of the info header, so shorter headers have no resolution to
    // show.
    if (header.biSize < 32 || info.layout.os2) return std::nullopt;
    return std::pair{header.biXPelsPerMeter, header.biYPelsPerMeter};
}

std::optional<std::uint32_t> ColoursUsed(const FileInfo& info) {
    const corvane::BmpInfoHeader& header = info.check.infoHeader;
    // biClrUsed ends at byte 36, so shorter headers give no count.
    if (header.biSize < 36 || info.layout.os2) return std::nullopt;
    return header.biClrUsed;
}

namespace {

std::string MaskValues(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::optional<std::uint32_t> alpha) {
    std::string text = "red " + Hexadecimal(red) + ", green " + Hexadecimal(green) + ", blue " + Hexadecimal(blue);
    // Alpha is appended only when a value is given.
    return alpha ? text + ", alpha " + Hexadecimal(*alpha) : text;
}

// The masks the pixels are read with; else those a larger header stores without using them.
std::string Masks(const FileInfo& info) {
    const corvane::ExactLayout& layout = info.layout;
    if (layout.hasMasks) return MaskValues(layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask);
    if (layout.storedMaskCount == 0) return "none";
    const std::uint32_t* stored = layout.storedMasks;
    // A fourth stored mask is shown as alpha only when four are stored.
    const std::string alpha = layout.storedMaskCount == 4 ? ", alpha " + Hexadecimal(stored[3]) : "";
    return "none used; the header stores " + MaskValues(stored[0], stored[1], stored[2], std::nullopt) + alpha;
}

// Pixels per metre as stored, and in dots per inch (rounded) when they are positive.
std::string ResolutionText(std::pair<std::int32_t, std::int32_t> resolution) {
    const auto [x, y] = resolution;
    std::string text = std::to_string(x) + " x " + std::to_string(y) + " pixels per metre";
    // Zero or negative values are shown without dpi.
    if (x <= 0 || y <= 0) return text;
    // An inch is 0.0254 metres, so per-metre counts times 0.0254 give dpi: 2835 gives 72.009,
    // rounded to 72.
    const auto dpi = [](std::int32_t perMetre) { return std::to_string(std::llround(perMetre * 0.0254)); };
    return text + " (" + dpi(x) + " x " + dpi(y) + " dpi)";
}

// 0 in the header means every colour of the depth for 1 to 8 bits, and says nothing above.
std::string ColoursUsedText(std::uint32_t used, std::uint16_t bitDepth) {
    if (used != 0) return std::to_string(used);
    // For example 0 stored at 4 bits gives "all 16 (0 stored)"; 16 or 24 bits give "not given".
    if (bitDepth >= 1 && bitDepth <= 8) return "all " + std::to_string(1u << bitDepth) + " (0 stored)";
    return "not given (0 stored)";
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
    // When only a stream's heads were read, a run-length stream's byte count is left out.
    if (layout.RunLength() && headsOnly) return "run-length stream" + where;
    if (layout.RunLength()) return "run-length stream of " + std::to_string(layout.pixelBytes) + " bytes" + where;
    return std::to_string(layout.pixelBytes) + " bytes" + where;
}

std::string Profile(const corvane::ExactLayout& layout) {
    // A profile offset of 0 means the file has none.
    if (layout.profileOffset == 0) return "none";
    return std::to_string(layout.profileBytes) + " bytes at offset " +
           std::to_string(kFileHeaderBytes + layout.profileOffset);
}

std::string Taken(bool taken, const std::string& reason) { return taken ? "yes" : "no: " + reason; }

std::string LayoutLines(const FileInfo& info) {
    const corvane::ExactLayout& layout = info.layout;
    const bool headsOnly = info.headsOnly;
    std::string text = Line("header", HeaderKind(layout));
    text += Line("width", std::to_string(layout.width));
    text += Line("height", Rows(layout));
    if (const auto resolution = Resolution(info)) text += Line("resolution", ResolutionText(*resolution));
    text += Line("bits per pixel", std::to_string(layout.bitDepth));
    text += Line("compression", CompressionName(layout.compression));
    text += Line("masks", Masks(info));
    text += Line("colour table", ColourTable(layout));
    if (const auto used = ColoursUsed(info)) text += Line("colours used", ColoursUsedText(*used, layout.bitDepth));
    if (!layout.RunLength()) text += Line("row bytes", std::to_string(layout.rowBytes));
    text += Line("pixel array", PixelArray(layout, headsOnly));
    // headsOnly means the pixels were never read, so the count is unknown rather than zero.
    text += Line("missing rows",
                 headsOnly ? "not known (a stream is read up to its pixels only)" : std::to_string(layout.missingRows));
    text += Line("colour profile", Profile(layout));
    return text;
}

}  // namespace

std::string DescribeLayout(const FileInfo& info) {
    const corvane::ExactLayout& layout = info.layout;
    std::string text;
    // Headers the exact flip cannot read give no layout worth showing.
    if (layout.infoHeaderSize != 0) text += LayoutLines(info);
    // Both verdict lines are written even when no layout was shown.
    text += Line("flip", Taken(layout.Flippable(), layout.refusal));
    text += Line("--resave", Taken(info.check.Accepted(), info.check.reason));
    return text;
}
