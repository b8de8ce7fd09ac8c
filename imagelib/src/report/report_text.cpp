#include <cinttypes>
#include <cmath>
#include <cstdio>

#include <corvane/file_report.h>

#include "report_words.h"

namespace corvane {

namespace {

std::string Line(const char* name, const std::string& value) { return std::string(name) + ": " + value + "\n"; }

std::string Hexadecimal(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

}  // namespace

namespace {

constexpr std::uint32_t kCoreHeaderBytes = 12;

const char* CompressionConstant(std::uint32_t compression) {
    switch (compression) {
        case kCompressionRgb: return "BI_RGB";
        case kCompressionRle8: return "BI_RLE8";
        case kCompressionRle4: return "BI_RLE4";
        case kCompressionBitFields: return "BI_BITFIELDS";
        default: return nullptr;
    }
}

void AddField(std::string& text, const char* name, long long value, const char* note = nullptr) {
    text += std::string(name) + ": " + std::to_string(value);
    if (note != nullptr) text += std::string(" (") + note + ")";
    text += "\n";
}

// The 12-byte header of OS/2 1.x files holds 16-bit fields where the 40-byte one has 32-bit ones:
// read as the 40-byte layout, width and height share biWidth, planes and depth biHeight.
void AddCoreHeader(std::string& text, const BmpInfoHeader& infoHeader) {
    const auto width = static_cast<std::uint32_t>(infoHeader.biWidth);
    const auto planes = static_cast<std::uint32_t>(infoHeader.biHeight);
    AddField(text, "bcSize", infoHeader.biSize);
    AddField(text, "bcWidth", width & 0xFFFFu);
    AddField(text, "bcHeight", width >> 16);
    AddField(text, "bcPlanes", planes & 0xFFFFu);
    AddField(text, "bcBitCount", planes >> 16);
}

// The fields of the info header that lie within the size it gives itself (all of them from 40 bytes on).
void AddInfoHeader(std::string& text, const BmpInfoHeader& infoHeader) {
    struct Field {
        const char* name;
        long long value;
        std::uint32_t end;  // the field's last byte, counted from the start of the info header
    };
    const Field fields[] = {
        {"biWidth", infoHeader.biWidth, 8},
        {"biHeight", infoHeader.biHeight, 12},
        {"biPlanes", infoHeader.biPlanes, 14},
        {"biBitCount", infoHeader.biBitCount, 16},
        {"biCompression", infoHeader.biCompression, 20},
        {"biSizeImage", infoHeader.biSizeImage, 24},
        {"biXPelsPerMeter", infoHeader.biXPelsPerMeter, 28},
        {"biYPelsPerMeter", infoHeader.biYPelsPerMeter, 32},
        {"biClrUsed", infoHeader.biClrUsed, 36},
        {"biClrImportant", infoHeader.biClrImportant, 40},
    };
    AddField(text, "biSize", infoHeader.biSize);
    for (const Field& field : fields) {
        if (field.end > infoHeader.biSize) break;
        const bool isCompression = field.end == 20;
        AddField(text, field.name, field.value,
                 isCompression ? CompressionConstant(infoHeader.biCompression) : nullptr);
    }
}

// Both headers, one field a line ("bfType: 19778"), in file order, values in decimal. Only the
// info header fields within the size the header gives itself are shown; the 12-byte header of OS/2
// 1.x files is shown with its own 16-bit fields (bcWidth, bcHeight, bcPlanes, bcBitCount).
std::string DescribeHeaders(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader) {
    std::string text;
    AddField(text, "bfType", fileHeader.bfType);
    AddField(text, "bfSize", fileHeader.bfSize);
    AddField(text, "bfReserved1", fileHeader.bfReserved1);
    AddField(text, "bfReserved2", fileHeader.bfReserved2);
    AddField(text, "bfOffBits", fileHeader.bfOffBits);
    if (infoHeader.biSize == kCoreHeaderBytes) {
        AddCoreHeader(text, infoHeader);
    } else {
        AddInfoHeader(text, infoHeader);
    }
    return text;
}

}  // namespace

namespace {

std::string MaskValues(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::optional<std::uint32_t> alpha) {
    std::string text = "red " + Hexadecimal(red) + ", green " + Hexadecimal(green) + ", blue " + Hexadecimal(blue);
    return alpha ? text + ", alpha " + Hexadecimal(*alpha) : text;
}

// The masks the pixels are read with; else those a larger header stores without using them.
std::string Masks(const FileReport& report) {
    const ExactLayout& layout = report.layout;
    if (layout.hasMasks) return MaskValues(layout.redMask, layout.greenMask, layout.blueMask, layout.alphaMask);
    if (layout.storedMaskCount == 0) return "none";
    const std::uint32_t* stored = layout.storedMasks;
    const std::string alpha = layout.storedMaskCount == 4 ? ", alpha " + Hexadecimal(stored[3]) : "";
    return "none used; the header stores " + MaskValues(stored[0], stored[1], stored[2], std::nullopt) + alpha;
}

// Pixels per metre as stored, and in dots per inch (rounded) when they are positive.
std::string ResolutionText(std::pair<std::int32_t, std::int32_t> resolution) {
    const auto [x, y] = resolution;
    std::string text = std::to_string(x) + " x " + std::to_string(y) + " pixels per metre";
    if (x <= 0 || y <= 0) return text;
    const auto dpi = [](std::int32_t perMetre) { return std::to_string(std::llround(perMetre * 0.0254)); };
    return text + " (" + dpi(x) + " x " + dpi(y) + " dpi)";
}

// 0 in the header means every colour of the depth for 1 to 8 bits, and says nothing above.
std::string ColoursUsedText(std::uint32_t used, std::uint16_t bitDepth) {
    if (used != 0) return std::to_string(used);
    if (bitDepth >= 1 && bitDepth <= 8) return "all " + std::to_string(1u << bitDepth) + " (0 stored)";
    return "not given (0 stored)";
}

std::string ColourTable(const ExactLayout& layout) {
    if (layout.tableEntries == 0) return "none";
    return std::to_string(layout.tableEntries) + " entries of " + std::to_string(layout.tableEntryBytes) +
           " bytes at offset " + std::to_string(layout.tableOffset);
}

std::string Rows(const ExactLayout& layout) {
    return std::to_string(layout.height) + (layout.TopDown() ? " (rows stored top-down)" : " (rows stored bottom-up)");
}

std::string PixelArray(const ExactLayout& layout, bool headsOnly) {
    const std::string where = " at offset " + std::to_string(layout.pixelOffset);
    if (layout.RunLength() && headsOnly) return "run-length stream" + where;
    if (layout.RunLength()) return "run-length stream of " + std::to_string(layout.pixelBytes) + " bytes" + where;
    return std::to_string(layout.pixelBytes) + " bytes" + where;
}

std::string Profile(const ExactLayout& layout) {
    if (layout.profileOffset == 0) return "none";
    return std::to_string(layout.profileBytes) + " bytes at offset " + std::to_string(ProfileFileOffset(layout));
}

std::string Taken(bool taken, const std::string& reason) { return taken ? "yes" : "no: " + reason; }

std::string LayoutLines(const FileReport& report) {
    const ExactLayout& layout = report.layout;
    const bool headsOnly = report.headsOnly;
    std::string text = Line("header", HeaderKind(layout));
    text += Line("width", std::to_string(layout.width));
    text += Line("height", Rows(layout));
    if (const auto resolution = Resolution(report)) text += Line("resolution", ResolutionText(*resolution));
    text += Line("bits per pixel", std::to_string(layout.bitDepth));
    text += Line("compression", CompressionName(layout.compression));
    text += Line("masks", Masks(report));
    text += Line("colour table", ColourTable(layout));
    if (const auto used = ColoursUsed(report)) text += Line("colours used", ColoursUsedText(*used, layout.bitDepth));
    if (!layout.RunLength()) text += Line("row bytes", std::to_string(layout.rowBytes));
    text += Line("pixel array", PixelArray(layout, headsOnly));
    text += Line("missing rows",
                 headsOnly ? "not known (a stream is read up to its pixels only)" : std::to_string(layout.missingRows));
    text += Line("colour profile", Profile(layout));
    return text;
}

}  // namespace

namespace {

std::string DescribeLayout(const FileReport& report) {
    const ExactLayout& layout = report.layout;
    std::string text;
    // Headers the exact flip cannot read give no layout worth showing.
    if (layout.infoHeaderSize != 0) text += LayoutLines(report);
    text += Line("flip", Taken(layout.Flippable(), layout.refusal));
    text += Line("--resave", Taken(report.check.Accepted(), report.check.reason));
    return text;
}

}  // namespace

std::string ReportText(const FileReport& report) {
    return DescribeHeaders(report.check.fileHeader, report.check.infoHeader) + DescribeLayout(report);
}

}  // namespace corvane
