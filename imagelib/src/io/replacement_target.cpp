#include "replacement_target.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "extended_attributes.h"
#include "host_path.h"
#include "replacement_access.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#endif

namespace corvane {

namespace {

#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

}  // namespace

#if !defined(_WIN32)
std::optional<std::string> ReadLink(const std::string& link) {
    std::string destination(PATH_MAX + 1, '\0');
    const ssize_t length = readlink(link.c_str(), destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) return std::nullopt;
    destination.resize(static_cast<std::size_t>(length));
    return destination;
}
#endif

bool SaysNothingOfThePath(int errorNumber) {
    return errorNumber != 0 && errorNumber != ENOENT && errorNumber != ENOTDIR && errorNumber != EACCES &&
           errorNumber != ELOOP && errorNumber != ENAMETOOLONG && errorNumber != EINVAL;
}

std::string FolderPrefix(const std::string& path) {
    const std::size_t lastSeparator = path.find_last_of(kPathSeparators);
    return lastSeparator == std::string::npos ? std::string() : path.substr(0, lastSeparator + 1);
}

std::optional<std::string> FollowLinks(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    // A path that names something is resolved whole. Links the system resolves itself but that lead
    // to no path (/dev/stdout leads to /proc/self/fd/1, which reads "pipe:[N]") keep their name,
    // which still opens what they lead to.
    struct stat named {};
    if (stat(path.c_str(), &named) == 0) {
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
        if (resolved) return std::string(resolved.get());
        if (SaysNothingOfThePath(errno)) return std::nullopt;
        return path;
    }
    // A dangling link is followed step by step, so that the file it names can be created.
    std::string current = path;
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        const std::optional<std::string> destination = ReadLink(current);
        if (!destination) return std::nullopt;
        // A relative link names a file beside the link, not in the working folder.
        current = destination->front() == '/' ? *destination : FolderPrefix(current) + *destination;
    }
    return std::nullopt;
#endif
}

TargetInfo InspectTarget(const std::string& target) {
    TargetInfo info;
#if defined(_WIN32)
    struct _stat64 status {};
    if (_wstat64(WidePathOf(target).c_str(), &status) != 0) return info;
    info.regular = (status.st_mode & _S_IFREG) != 0;
#else
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) {
        info.unknown = errno != ENOENT;
        return info;
    }
    info.regular = S_ISREG(status.st_mode);
    info.permissions = status.st_mode & 07777;
    info.owner = status.st_uid;
    info.group = status.st_gid;
#endif
    info.exists = true;
    return info;
}

bool MayWrite(const std::string& target) {
#if defined(_WIN32)
    return _waccess(WidePathOf(target).c_str(), 2) == 0;
#else
    const int descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
#endif
}

bool StickyFolderForbidsReplacing(const std::string& target, const TargetInfo& info) {
#if defined(_WIN32)
    (void)target;
    (void)info;
    return false;
#else
    if (!info.exists) return false;
    const std::string prefix = FolderPrefix(target);
    struct stat folder {};
    if (stat(prefix.empty() ? "." : prefix.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
    const uid_t caller = geteuid();
    return caller != 0 && static_cast<long long>(caller) != info.owner && caller != folder.st_uid;
#endif
}

int CreateExclusive(const std::string& path, unsigned mode) {
#if defined(_WIN32)
    (void)mode;
    return _wopen(WidePathOf(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
}

int OpenExistingForWriting(const std::string& target) {
#if defined(_WIN32)
    return _wopen(WidePathOf(target).c_str(), _O_WRONLY | _O_BINARY);
#else
    return open(target.c_str(), O_WRONLY | O_CLOEXEC);
#endif
}

bool GiveFinalOwnershipAndPermissions(int descriptor, const std::string& target, const TargetInfo& info) {
#if defined(_WIN32)
    (void)descriptor;
    (void)target;
    (void)info;
    return true;
#else
    // A new target was made as a plain create: the umask or the folder's default ACL decided.
    if (!info.exists) return true;
    // The owner and group first: giving a file away clears its set-user and set-group bits, and its
    // file capabilities (an attribute). Then the attributes, the access ACL among them. The
    // permission bits last: on a file with an ACL they set its mask, which the target's bits were.
    const std::optional<KeptIdentity> kept = KeepOwnerAndGroup(descriptor, info);
    if (!kept || !CopyExtendedAttributes(target, descriptor)) return false;
    const GroupBits groupBits = kept->group ? GroupBits::OwningGroup : ShutOutOwningGroupInAcl(descriptor);
    if (groupBits == GroupBits::Unknown) return false;
    return fchmod(descriptor, static_cast<mode_t>(PermissionsKept(info.permissions, *kept, groupBits))) == 0;
#endif
}

bool MoveOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExW(WidePathOf(from).c_str(), WidePathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool NamesAnything(const std::string& path) {
#if defined(_WIN32)
    struct _stat64 status {};
    return _wstat64(WidePathOf(path).c_str(), &status) == 0;
#else
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
#endif
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    if (MoveFileExW(WidePathOf(from).c_str(), WidePathOf(to).c_str(), 0) != 0) return true;
    switch (GetLastError()) {
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: errno = EEXIST; break;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_DISK_FULL: errno = ENOSPC; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: errno = EACCES; break;
        default: errno = EIO; break;
    }
    return false;
#else
#if defined(__linux__)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a file system that cannot rename without replacing falls back to a second name.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
#endif
}

}  // namespace corvane
