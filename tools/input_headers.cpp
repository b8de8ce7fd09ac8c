/*
 * Reads a file's stored headers and length, or records an error number instead: EISDIR for a
 * folder, otherwise the open's errno.
 */
#include "input_headers.h"

#include <cerrno>
#include <system_error>

#include "file_head.h"
#include "host_paths.h"
#include "stream.h"

InputHeaders ReadInputHeaders(const std::filesystem::path& path) {
    InputHeaders headers;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        headers.openError = EISDIR;
        return headers;
    }
    // Cleared so an open that sets no errno falls back to ENOENT.
    errno = 0;
    const corvane::FileHandle file = OpenFile(path, "rb");
    if (!file) {
        headers.openError = errno != 0 ? errno : ENOENT;
        return headers;
    }
    headers.fileLength = corvane::RegularFileLength(file.get());
    headers.layout = corvane::ReadStoredHeaders(file.get(), headers.fileLength).layout;
    return headers;
}
