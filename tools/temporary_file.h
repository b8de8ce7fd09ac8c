#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host_io.h"

// A new, empty file of the tool's own in the system's temporary folder, readable and writable by
// its owner alone, and gone when the object goes.
//
// It is written and read only through the descriptor that created it, never opened again by its
// name: on Linux it has no name at all (O_TMPFILE); where the folder's file system makes no unnamed
// files it is created under a random name (O_EXCL, no link followed) that is removed again at once,
// before a byte is written, while no signal may end the process (ending_signals.h). The library
// reaches it through /proc/self/fd/N (/dev/fd/N where there is no /proc), which opens the file the
// descriptor holds whatever has taken its name in the folder since: in a shared folder without the
// sticky bit another user may rename, remove or replace names, and so can neither slip another
// file in nor make the tool write through a link of theirs. Where no such path reaches the
// descriptor, no file is made.
//
// Windows: the library takes paths alone, so the file has a random name in the user's own
// temporary folder, by which it is written and read, and is removed when the object goes.
class TemporaryFile {
public:
    // None when the temporary folder is unknown, no file can be made there, or it could not be
    // reached by its descriptor; `whyNot` then says why (the system's reason where it gave one).
    static std::optional<TemporaryFile> Create(std::string& whyNot);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // The path by which the library opens the file: /proc/self/fd/N of the creating descriptor (on
    // Windows the file's name). The library writes such a path through this process's own
    // descriptor, at its position: from the first byte of the empty file.
    const std::filesystem::path& Path() const { return path; }

    // A stream on the file from its first byte, through a copy of the creating descriptor ("wb" to
    // write, "rb" to read): it shares the descriptor's position. Null with errno set when it cannot
    // be had.
    FileHandle Stream(const char* mode) const;

private:
    TemporaryFile(std::filesystem::path reachedAt, int creatingDescriptor)
        : path(std::move(reachedAt)), descriptor(creatingDescriptor) {}
    void Remove() noexcept;

    std::filesystem::path path;  // empty once moved from
    int descriptor = -1;         // the creating descriptor; -1 on Windows
};
