/*
 * Decides whether a path, or any link along it, lies under /dev or /proc, and whether it names a
 * writable descriptor of this process. It resolves each path's folder with realpath and then steps
 * through one symbolic link at a time. The loop keeps only the current path. An error that tells
 * nothing about the path ends the walk with its errno kept. On Windows nothing is resolved and the
 * default description is returned.
 */
#include "system_paths.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "replacement_target.h"
#endif

namespace corvane {

#if defined(_WIN32)

SystemPath DescribeSystemPath(const std::string&) { return SystemPath{}; }

#else

namespace {

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    // Matches the folder itself or anything below it; "/devices" is not under "/dev" because the
    // comparison includes the slash.
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// /dev/shm is an ordinary folder of files in memory, where programs make and replace files.
bool IsSystemFolder(const std::string& resolved) {
    if (StartsWithFolder(resolved, "/dev/shm")) return false;
    return StartsWithFolder(resolved, "/dev") || StartsWithFolder(resolved, "/proc");
}

std::optional<std::string> ResolvedFolder(const std::string& path) {
    const std::string prefix = FolderPrefix(path);
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(prefix.empty() ? "." : prefix.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

bool AllDigits(const std::string& text) {
    // Names of more than nine digits could overflow the int that atoi returns, so they are never
    // taken as descriptors.
    if (text.empty() || text.size() > 9) return false;
    for (const char character : text) {
        if (character < '0' || character > '9') return false;
    }
    return true;
}

// The descriptor a name in this process's descriptor folder (/proc/PID/fd or
// /proc/PID/task/TID/fd) stands for, when it is open for writing; -1 otherwise.
int OwnWritableDescriptor(const std::string& resolvedFolder, const std::string& name) {
    const std::string processFolder = "/proc/" + std::to_string(getpid());
    const bool ownFolder = resolvedFolder == processFolder + "/fd" ||
                           (StartsWithFolder(resolvedFolder, processFolder + "/task") && resolvedFolder.size() > 3 &&
                            resolvedFolder.compare(resolvedFolder.size() - 3, 3, "/fd") == 0);
    if (!ownFolder || !AllDigits(name)) return -1;
    const int descriptor = std::atoi(name.c_str());
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0) return -1;
    const int access = flags & O_ACCMODE;
    return access == O_WRONLY || access == O_RDWR ? descriptor : -1;
}

}  // namespace

SystemPath DescribeSystemPath(const std::string& path) {
    SystemPath described;
    std::string current = path;
    // At most kMostLinksFollowed + 1 paths are examined, so a loop of links ends with whatever has
    // been found so far.
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        const std::optional<std::string> folder = ResolvedFolder(current);
        if (!folder && SaysNothingOfThePath(errno)) {
            described.systemError = errno;
            return described;
        }
        if (folder && IsSystemFolder(*folder)) {
            described.inSystemFolder = true;
            // The name is what follows the folder prefix: "/proc/self/fd/5" has its folder
            // resolved to "/proc/<this pid>/fd", and "5" is checked as a descriptor.
            described.ownDescriptor = OwnWritableDescriptor(*folder, current.substr(FolderPrefix(current).size()));
            if (described.ownDescriptor >= 0) return described;
        }
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return described;
        const std::optional<std::string> destination = ReadLink(current);
        if (!destination && SaysNothingOfThePath(errno)) {
            described.systemError = errno;
            return described;
        }
        // The links of /proc/PID/fd may read "pipe:[N]": they lead nowhere a path can name.
        if (!destination || (destination->front() != '/' && folder && StartsWithFolder(*folder, "/proc")))
            return described;
        // A relative link target is taken against the link's own folder, not the working
        // directory.
        current = destination->front() == '/' ? *destination : FolderPrefix(current) + *destination;
    }
    return described;
}

#endif

}  // namespace corvane
