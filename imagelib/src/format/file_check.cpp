/*
 * Checks a BMP file or stream from its headers alone, without loading pixels. CheckStream measures
 * what remains of the stream, reads the headers into a FileCheck, counts the rows the file is too
 * short to hold, and records any read error. CheckFile turns a path into either ENOENT or EISDIR,
 * or an open handle that it hands to CheckStream. DescribeReason runs last on every path and turns
 * the system error or the layout's refusal into the reason text.
 */
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <corvane/file_check.h>

#include "bmp_layout.h"
#include "checked_math.h"
#include "file_handle.h"
#include "file_head.h"
#include "header_fields.h"
#include "stream.h"

namespace corvane {

namespace {

// The value errno holds after the failed step, or the fallback when that step set none.
int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

bool IsDirectory(const char* path) noexcept {
    try {
        std::error_code error;
        // The error_code overload reports failures through `error` instead of throwing; any error,
        // or any exception, counts as not a directory.
        return std::filesystem::is_directory(path, error);
    } catch (...) {
        return false;
    }
}

// The reason text; the only step that allocates, so the only one that may fail for memory.
void DescribeReason(FileCheck& check) noexcept {
    try {
        if (check.systemError != 0) {
            check.reason = std::generic_category().message(check.systemError);
        } else {
            check.reason = DescribeRefusal(check.layout);
        }
    } catch (...) {
        check.reason.clear();
    }
}

}  // namespace

std::uint64_t MissingRows(const StoredLayout& layout, std::optional<std::uint64_t> fileLength) {
    // Zero row bytes would make the division below divide by zero, so that case also counts no
    // missing rows.
    if (!layout.Accepted() || !fileLength || layout.rowBytes == 0) return 0;
    const auto height = static_cast<std::uint64_t>(layout.height);
    // Only the bytes after the pixel offset can hold rows; for a height of 10, 12-byte rows,
    // offset 54 and length 114, 60 bytes hold 5 whole rows, so 5 are missing.
    const std::uint64_t rowsBytes = *fileLength > layout.pixelOffset ? *fileLength - layout.pixelOffset : 0;
    // The min keeps the result at zero when the file holds more rows than the height.
    return height - std::min(height, rowsBytes / layout.rowBytes);
}

std::string DescribeMissingRows(std::uint64_t missingRows, std::int32_t height) {
    return "cut short: " + std::to_string(missingRows) + " of " + std::to_string(height) + " rows missing";
}

std::uint64_t FileCheck::Pixels() const {
    if (!Accepted()) return 0;
    return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
}

std::optional<std::uint64_t> FileCheck::WrittenFileBytes() const {
    if (!Accepted()) return std::nullopt;
    return corvane::WrittenFileBytes(layout.width, layout.height, layout.bitDepth);
}

void FileCheck::StoreHeaderBytes(std::uint8_t (&bytes)[kHeadersBytes]) const {
    StoreFileHeader(fileHeader, bytes);
    StoreInfoHeader(infoHeader, bytes + kFileHeaderBytes);
}

FileCheck CheckStream(std::FILE* file) noexcept {
    FileCheck check;
    errno = 0;
    // The picture starts where the stream stands: its length is what remains of the file from there.
    const auto wholeLength = RegularFileLength(file);
    const auto start = wholeLength ? CurrentOffset(file) : std::nullopt;
    // The length is recorded only when both values are known and the stream does not stand past
    // the end; otherwise it stays unknown and MissingRows returns 0.
    if (wholeLength && start && *start <= *wholeLength) check.fileLength = *wholeLength - *start;
    const StoredHeaders headers = ReadStoredHeaders(file, check.fileLength);
    check.fileHeader = headers.fileHeader;
    check.infoHeader = headers.infoHeader;
    check.headersComplete = headers.complete;
    check.layout = headers.layout;
    if (headers.readFailed) check.systemError = ErrorOr(EIO);
    // After a read error the layout may be incomplete, so no missing rows are reported.
    check.missingRows = check.systemError == 0 ? MissingRows(check.layout, check.fileLength) : 0;
    DescribeReason(check);
    return check;
}

FileCheck CheckFile(const char* path) noexcept {
    FileCheck check;
    if (NamesNoFile(path)) {
        check.systemError = ENOENT;
    } else if (IsDirectory(path)) {
        check.systemError = EISDIR;
    } else {
        errno = 0;
        const FileHandle file = OpenForReading(path);
        // CheckStream fills in the reason itself, so this path returns straight away.
        if (file) return CheckStream(file.get());
        check.systemError = ErrorOr(ENOENT);
    }
    DescribeReason(check);
    return check;
}

}  // namespace corvane
