#include <cstdint>
#include <string>

#include <corvane/bmp_headers.h>

#include "file_info.h"
#include "layout_info.h"

namespace {

constexpr std::uint32_t kCoreHeaderBytes = 12;

const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
        case corvane::kCompressionRgb: return "BI_RGB";
        case corvane::kCompressionRle8: return "BI_RLE8";
        case corvane::kCompressionRle4: return "BI_RLE4";
        case corvane::kCompressionBitFields: return "BI_BITFIELDS";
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
void AddCoreHeader(std::string& text, const corvane::BmpInfoHeader& infoHeader) {
    const auto width = static_cast<std::uint32_t>(infoHeader.biWidth);
    const auto planes = static_cast<std::uint32_t>(infoHeader.biHeight);
    AddField(text, "bcSize", infoHeader.biSize);
    AddField(text, "bcWidth", width & 0xFFFFu);
    AddField(text, "bcHeight", width >> 16);
    AddField(text, "bcPlanes", planes & 0xFFFFu);
    AddField(text, "bcBitCount", planes >> 16);
}

// The fields of the info header that lie within the size it gives itself (all of them from 40 bytes on).
void AddInfoHeader(std::string& text, const corvane::BmpInfoHeader& infoHeader) {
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
        AddField(text, field.name, field.value, isCompression ? CompressionName(infoHeader.biCompression) : nullptr);
    }
}

// Both headers, one field a line ("bfType: 19778"), in file order, values in decimal. Only the
// info header fields within the size the header gives itself are shown; the 12-byte header of OS/2
// 1.x files is shown with its own 16-bit fields (bcWidth, bcHeight, bcPlanes, bcBitCount).
std::string DescribeHeaders(const corvane::BmpFileHeader& fileHeader, const corvane::BmpInfoHeader& infoHeader) {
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

std::string InfoText(const FileInfo& info, const InfoSettings& settings, bool named) {
    std::string text = named ? "file: " + info.shownName + "\n" : "";
    if (info.failure) return text + "error: " + ErrorOfFailure(*info.failure) + "\n";
    text += DescribeHeaders(info.check.fileHeader, info.check.infoHeader);
    text += DescribeLayout(info);
    text += "verdict: " + JudgeFile(info, settings).text + "\n";
    return text;
}
