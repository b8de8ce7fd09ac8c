#pragma once

#include <filesystem>
#include <optional>

// A new, empty file of the tool's own in the system's temporary folder, readable and writable by
// its owner alone, and gone when the object goes. On Linux it has no name at all: it is reached
// through /proc/self/fd/N, so that even a process killed outright leaves nothing behind. Elsewhere,
// or where the folder's file system makes no unnamed files, it has an unpredictable name, removed
// on SIGINT, SIGTERM and SIGHUP as well.
class TemporaryFile {
public:
    // Whether the file may go without a name. BMPFlip reads /proc/self/fd/N as any file, but as an
    // output it takes that path for a file to replace by name beside it: a file BMPFlip writes
    // needs a name of its own.
    enum class Naming { UnnamedWherePossible, Named };

    // None when the temporary folder is unknown or no file can be made there; `errorNumber` then
    // holds the system's reason.
    static std::optional<TemporaryFile> Create(int& errorNumber, Naming naming = Naming::UnnamedWherePossible);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // The path that opens the file, for BMPFlip and for the tool's own reads and writes.
    const std::filesystem::path& Path() const { return path; }

private:
    TemporaryFile(std::filesystem::path reachedAt, int unnamedDescriptor, int removalSlot)
        : path(std::move(reachedAt)), descriptor(unnamedDescriptor), slot(removalSlot) {}
    void Remove() noexcept;

    std::filesystem::path path;  // empty once moved from
    int descriptor = -1;         // an unnamed file's only hold; -1 for a named file
    int slot = -1;               // a named file's place in the list of files removed on a signal
};
