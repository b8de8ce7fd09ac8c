#include "input_headers.h"

#include <cerrno>
#include <system_error>

#include "bmp_headers.h"
#include "file_position.h"
#include "header_fields.h"
#include "host_paths.h"

InputHeaders ReadInputHeaders(const std::filesystem::path& path) {
    InputHeaders headers;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        headers.openError = EISDIR;
        return headers;
    }
    errno = 0;
    const corvane::FileHandle file = OpenFile(path, "rb");
    if (!file) {
        headers.openError = errno != 0 ? errno : ENOENT;
        return headers;
    }
    corvane::BmpFileHeader fileHeader;
    corvane::BmpInfoHeader infoHeader;
    bool headersRead = corvane::ReadFileHeaderFields(file.get(), fileHeader);
    headersRead = corvane::ReadInfoHeaderFields(file.get(), infoHeader) && headersRead;
    headers.layout =
        corvane::DescribeStoredLayout(fileHeader, infoHeader, headersRead, corvane::RegularFileLength(file.get()));
    return headers;
}
