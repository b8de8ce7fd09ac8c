#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

namespace corvane {

// Whether `path` may name the file open as `file`: the same file under another name too. Where that
// cannot be told (no status of either, or a system without file identities to compare), it may.
bool MayBeTheSameFile(std::FILE* file, const char* path);

// What tells that a regular file changed: which file it is, its length and the times of its last
// write and last change of status, to the nanosecond where the system keeps them.
struct FileSnapshot {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t length = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileSnapshot&) const = default;
};

// The snapshot of the regular file open as `file`; none for any other stream (a pipe, a device).
std::optional<FileSnapshot> SnapshotOfRegularFile(std::FILE* file);

// Whether `path` still names the file whose snapshot was taken. Where the system gives files no
// identity to compare, it does.
bool StillNames(const char* path, const FileSnapshot& snapshot);

}  // namespace corvane
