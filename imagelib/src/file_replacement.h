#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "file_handle.h"

namespace corvane {

// Writes a file so that its target is either replaced whole or left as it was, wherever the
// target's folder allows it. A regular (or not yet existing) target is written through a temporary
// file beside it that is renamed over the target only after every byte was written and the file
// closed; the replacement keeps the target's permission bits (and, for a caller allowed to give
// files away, its owner and group). An existing target the caller may not write is refused. A
// symbolic link is followed, also to a file that does not exist yet, and stays a link. A target
// with several hard links is replaced by a new file under the one name written; its other names
// keep the old contents.
//
// Written directly instead, as a plain write would (a failed write then leaves it incomplete):
// a target that is not a regular file (a device, a pipe), and, where DirectWrite::Allowed, an
// existing regular target the caller may write in a folder that takes no temporary file from the
// caller or does not let the caller rename over the target (a sticky shared folder).
class FileReplacement {
public:
    enum class DirectWrite { Allowed, OnlyNonRegularTargets };

    // None when the target cannot be written as described. `inPlaceDeclined`, when given, learns
    // whether OnlyNonRegularTargets alone stood in the way: the target would have been written in place.
    static std::optional<FileReplacement> Begin(const char* targetPath, DirectWrite directWrite = DirectWrite::Allowed,
                                                bool* inPlaceDeclined = nullptr);

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Without a successful Commit the temporary file is removed and the target stays as it was.
    ~FileReplacement();

    std::FILE* Stream() const { return stream.get(); }
    // True when the stream writes the target itself rather than a temporary file.
    bool WritesDirectly() const { return writesDirectly; }
    // Flushes and closes the stream, then moves the file into place; false when any step fails.
    bool Commit();

private:
    FileReplacement(FileHandle openStream, std::string target, std::string temporary);
    void Discard();

    FileHandle stream;
    std::string targetPath;
    std::string temporaryPath;  // empty when writing the target directly, and after Commit
    bool writesDirectly;
};

}  // namespace corvane
