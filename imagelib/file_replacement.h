#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "file_handle.h"

namespace corvane {

// Writes a file so that its target is either replaced whole or left as it was. A regular (or not
// yet existing) target is written through a temporary file beside it that is renamed over the
// target only after every byte was written and the file closed; an existing target the caller may
// not write is refused, and its replacement keeps its permission bits (and, for a caller allowed to
// give files away, its owner and group). A target that exists but is not a regular file (a device,
// a pipe) is written directly.
class FileReplacement {
public:
    static std::optional<FileReplacement> Begin(const char* targetPath);

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Without a successful Commit the temporary file is removed and the target stays as it was.
    ~FileReplacement();

    std::FILE* Stream() const { return stream.get(); }
    // Flushes and closes the stream, then moves the file into place; false when any step fails.
    bool Commit();

private:
    FileReplacement(FileHandle openStream, std::string target, std::string temporary);
    void Discard();

    FileHandle stream;
    std::string targetPath;
    std::string temporaryPath;  // empty when writing the target directly
};

}  // namespace corvane
