#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include <corvane/bmp_headers.h>
#include <corvane/exact_flip.h>
#include <corvane/file_check.h>

#include "host_io.h"
#include "jobs.h"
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

// A file that holds no BMP headers at all is refused; headers the flips refuse for what they say
// are still shown, with the layout and each flip's verdict.
// Headers neither flip can read are a file that cannot be described; headers only the re-saving
// flip cannot read (a small OS/2 file) are described.
std::optional<FlipFailure> RefusalOfCheck(const corvane::FileCheck& check, const corvane::ExactLayout& layout,
                                          const std::string& shown) {
    if (check.systemError != 0) return ReportFailure(Failure::CannotRead, shown, SystemReason(check.systemError));
    const corvane::LayoutRefusal refusal = check.layout.refusal;
    const bool unreadable =
        refusal == corvane::LayoutRefusal::NoSignature || refusal == corvane::LayoutRefusal::HeadersCutShort;
    if (unreadable && !layout.Flippable()) {
        return ReportFailure(Failure::CannotRead, shown, check.reason);
    }
    return std::nullopt;
}

// The headers, then the layout of the file at `libraryPath` (the file itself, or a stream's bytes
// before its pixels).
HeaderReport Describe(const std::string& libraryPath, const std::string& shown, bool headsOnly) {
    LayoutSource source;
    source.check = corvane::CheckFile(libraryPath.c_str());
    source.layout = corvane::ReadExactLayout(libraryPath.c_str());
    if (auto failure = RefusalOfCheck(source.check, source.layout, shown)) return {"", failure};
    source.headsOnly = headsOnly;
    return {DescribeHeaders(source.check.fileHeader, source.check.infoHeader) + DescribeLayout(source), std::nullopt};
}

HeaderReport RefuseToOpen(const std::string& shown, int errorNumber) {
    return {"", ReportFailure(Failure::CannotOpen, shown, SystemReason(errorNumber))};
}

// Standard input, a pipe or a FIFO: the bytes before its pixels, copied to be read by path.
HeaderReport DescribeStream(std::FILE* stream, const std::string& shown) {
    const HeadCopy head = CopyStreamHead(stream, StagedNames{shown, ""});
    if (head.failure) return {"", head.failure};
    const auto path = LibraryPath(head.copy->Path());
    if (!path) return {"", ReportFailure(Failure::CannotCopyInput, shown)};
    return Describe(*path, shown, true);
}

bool ReadableOnlyOnce(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(HostPath(path), error);
    return !error && !std::filesystem::is_regular_file(status);
}

}  // namespace

HeaderReport ReportHeaders(const std::string& path) {
    if (path == kStandardStreamPath) {
        UseBinaryMode(stdin);
        return DescribeStream(stdin, kStandardInputName);
    }
    const std::string shown = QuoteName(path);
    // What the system would have said had no file of the tool's taken the stream's number.
    if (NamesClosedStandardStream(path)) return RefuseToOpen(shown, ENOENT);
    if (const auto unusable = UnusableNameReason(path))
        return {"", ReportFailure(Failure::CannotOpen, shown, *unusable)};
    std::error_code error;
    if (std::filesystem::is_directory(HostPath(path), error)) return RefuseToOpen(shown, EISDIR);
    errno = 0;
    const FileHandle file = OpenFile(HostPath(path), "rb");
    if (!file) return RefuseToOpen(shown, errno != 0 ? errno : ENOENT);
    if (ReadableOnlyOnce(path)) return DescribeStream(file.get(), shown);
    const auto libraryPath = LibraryPath(HostPath(path));
    if (!libraryPath) return {"", ReportFailure(Failure::CannotRead, shown)};
    return Describe(*libraryPath, shown, false);
}
