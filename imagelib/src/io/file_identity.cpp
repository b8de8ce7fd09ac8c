/*
 * Takes the status of open streams and of paths to tell whether a path still names a given file
 * and whether a regular file changed. On POSIX the device and inode identify a file. On Windows,
 * which has no inodes, the path comparisons answer true, and snapshots keep only the length and
 * the whole-second write time.
 */
#include "file_identity.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace corvane {

namespace {

#if defined(_WIN32)
using FileStatus = struct _stat64;
#else
using FileStatus = struct stat;

// Only the nanosecond part; the seconds are taken separately from tv_sec.
std::int64_t Nanoseconds(const timespec& time) { return static_cast<std::int64_t>(time.tv_nsec); }

// The times of a status to the nanosecond: POSIX names them st_mtim and st_ctim, Apple's systems
// st_mtimespec and st_ctimespec.
#if defined(__APPLE__)
const timespec& ModifiedTime(const FileStatus& status) { return status.st_mtimespec; }
const timespec& ChangedTime(const FileStatus& status) { return status.st_ctimespec; }
#else
const timespec& ModifiedTime(const FileStatus& status) { return status.st_mtim; }
const timespec& ChangedTime(const FileStatus& status) { return status.st_ctim; }
#endif
#endif

// The status of the descriptor behind the stream; false when the stream has no descriptor or the
// call fails.
bool StatusOfOpenFile(std::FILE* file, FileStatus& status) {
#if defined(_WIN32)
    const int descriptor = _fileno(file);
    return descriptor >= 0 && _fstat64(descriptor, &status) == 0;
#else
    const int descriptor = fileno(file);
    return descriptor >= 0 && fstat(descriptor, &status) == 0;
#endif
}

}  // namespace

bool MayBeTheSameFile(std::FILE* file, const char* path) {
#if defined(_WIN32)
    static_cast<void>(file);
    static_cast<void>(path);
    return true;
#else
    FileStatus fileStatus{};
    FileStatus pathStatus{};
    // When either status is unknown it answers true, so the caller treats the path as possibly the
    // same file.
    if (!StatusOfOpenFile(file, fileStatus)) return true;
    if (stat(path, &pathStatus) != 0) return true;
    // A hard link or another name for the same file shares its device and inode, so it compares
    // equal.
    return fileStatus.st_dev == pathStatus.st_dev && fileStatus.st_ino == pathStatus.st_ino;
#endif
}

std::optional<FileSnapshot> SnapshotOfRegularFile(std::FILE* file) {
    FileStatus status{};
    if (file == nullptr || !StatusOfOpenFile(file, status)) return std::nullopt;
    FileSnapshot snapshot;
#if defined(_WIN32)
    // Windows gives no inode and whole seconds; the length and the time of the last write remain.
    if ((status.st_mode & _S_IFREG) == 0) return std::nullopt;
    snapshot.modifiedSeconds = static_cast<std::int64_t>(status.st_mtime);
#else
    // Pipes, devices and directories give no snapshot.
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    snapshot.device = static_cast<std::uint64_t>(status.st_dev);
    snapshot.inode = static_cast<std::uint64_t>(status.st_ino);
    snapshot.modifiedSeconds = static_cast<std::int64_t>(ModifiedTime(status).tv_sec);
    snapshot.modifiedNanoseconds = Nanoseconds(ModifiedTime(status));
    snapshot.changedSeconds = static_cast<std::int64_t>(ChangedTime(status).tv_sec);
    snapshot.changedNanoseconds = Nanoseconds(ChangedTime(status));
#endif
    snapshot.length = static_cast<std::uint64_t>(status.st_size);
    return snapshot;
}

bool StillNames(const char* path, const FileSnapshot& snapshot) {
#if defined(_WIN32)
    static_cast<void>(path);
    static_cast<void>(snapshot);
    return true;
#else
    // A path that no longer resolves, or that names another file after a rename, answers false.
    FileStatus status{};
    return path != nullptr && stat(path, &status) == 0 &&
           static_cast<std::uint64_t>(status.st_dev) == snapshot.device &&
           static_cast<std::uint64_t>(status.st_ino) == snapshot.inode;
#endif
}

}  // namespace corvane
