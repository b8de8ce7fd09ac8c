/*
 * Renders a BMP file header and info header as text, one "name: value" line per field in file
 * order. AddField formats each line, and CompressionName supplies the standard name of a known
 * compression value as a note.
 */
#include "header_report.h"

#include <cstdint>

namespace {

const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
        case corvane::BI_RGB: return "BI_RGB";
        case corvane::BI_RLE8: return "BI_RLE8";
        case corvane::BI_RLE4: return "BI_RLE4";
        case corvane::BI_BITFIELDS: return "BI_BITFIELDS";
        // Any other compression value gets no note, so only its number is shown.
        default: return nullptr;
    }
}

void AddField(std::string& text, const char* name, long long value, const char* note = nullptr) {
    // Each value is widened to long long and printed in decimal. A note, when given, follows in
    // parentheses: "biCompression: 3 (BI_BITFIELDS)".
    text += std::string(name) + ": " + std::to_string(value);
    if (note != nullptr) text += std::string(" (") + note + ")";
    text += "\n";
}

}  // namespace

// The order of the calls is the order of the lines, which follows the fields' order in the file.
std::string DescribeHeaders(const corvane::BmpFileHeader& fileHeader, const corvane::BmpInfoHeader& infoHeader) {
    std::string text;
    AddField(text, "bfType", fileHeader.bfType);
    AddField(text, "bfSize", fileHeader.bfSize);
    AddField(text, "bfReserved1", fileHeader.bfReserved1);
    AddField(text, "bfReserved2", fileHeader.bfReserved2);
    AddField(text, "bfOffBits", fileHeader.bfOffBits);
    AddField(text, "biSize", infoHeader.biSize);
    AddField(text, "biWidth", infoHeader.biWidth);
    AddField(text, "biHeight", infoHeader.biHeight);
    AddField(text, "biPlanes", infoHeader.biPlanes);
    AddField(text, "biBitCount", infoHeader.biBitCount);
    AddField(text, "biCompression", infoHeader.biCompression, CompressionName(infoHeader.biCompression));
    AddField(text, "biSizeImage", infoHeader.biSizeImage);
    AddField(text, "biXPelsPerMeter", infoHeader.biXPelsPerMeter);
    AddField(text, "biYPelsPerMeter", infoHeader.biYPelsPerMeter);
    AddField(text, "biClrUsed", infoHeader.biClrUsed);
    AddField(text, "biClrImportant", infoHeader.biClrImportant);
    return text;
}
