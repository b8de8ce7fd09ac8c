#include "file_replacement.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

constexpr int kTemporaryNameAttempts = 100;
#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::atomic<unsigned> temporaryCounter{0};

int CurrentProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// A short hidden name in the target's own directory, so the final rename never crosses file systems.
std::string TemporaryNameFor(const std::string& target) {
    const std::size_t lastSeparator = target.find_last_of(kPathSeparators);
    const std::string directory = lastSeparator == std::string::npos ? std::string() : target.substr(0, lastSeparator + 1);
    return directory + ".bmpsave-" + std::to_string(CurrentProcessId()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

// A symbolic link is followed, so that the file it names is replaced and the link itself stays.
std::string ResolveLink(const std::string& target) {
#if defined(_WIN32)
    return target;
#else
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(target.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : target;
#endif
}

struct TargetInfo {
    bool exists = false;
    bool regular = false;
    unsigned permissions = 0;
    long long owner = -1;
    long long group = -1;
};

TargetInfo InspectTarget(const std::string& target) {
    TargetInfo info;
#if defined(_WIN32)
    struct _stat64 status {};
    if (_stat64(target.c_str(), &status) != 0) return info;
    info.regular = (status.st_mode & _S_IFREG) != 0;
#else
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) return info;
    info.regular = S_ISREG(status.st_mode);
    info.permissions = status.st_mode & 07777;
    info.owner = status.st_uid;
    info.group = status.st_gid;
#endif
    info.exists = true;
    return info;
}

// Creates a new file that did not exist, with the permissions a plain create would give.
int CreateExclusive(const std::string& path) {
#if defined(_WIN32)
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

FileHandle StreamFromDescriptor(int descriptor) {
#if defined(_WIN32)
    FileHandle stream(_fdopen(descriptor, "wb"));
    if (!stream) _close(descriptor);
#else
    FileHandle stream(fdopen(descriptor, "wb"));
    if (!stream) close(descriptor);
#endif
    return stream;
}

// Replacing a file by renaming over it needs only the directory's permission, so the caller's
// right to write the file itself is checked first (opening it for writing does not truncate it).
bool MayWrite(const std::string& target) {
#if defined(_WIN32)
    return _access(target.c_str(), 2) == 0;
#else
    const int descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
#endif
}

// The replacement keeps the permission bits, and where the caller may give it away, the owner and
// group of the file it replaces.
void CopyOwnershipAndPermissions(int descriptor, const TargetInfo& target) {
#if defined(_WIN32)
    (void)descriptor;
    (void)target;
#else
    if (!target.exists) return;
    // Both are best effort: without them the replacement is the caller's, as a new file would be.
    if (geteuid() == 0 && fchown(descriptor, static_cast<uid_t>(target.owner), static_cast<gid_t>(target.group)) != 0) {
    }
    if (fchmod(descriptor, static_cast<mode_t>(target.permissions)) != 0) {
    }
#endif
}

bool MoveOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

std::optional<FileReplacement> FileReplacement::Begin(const char* targetPath) {
    try {
        std::string target = ResolveLink(targetPath);
        const TargetInfo info = InspectTarget(target);
        if (info.exists && !info.regular) {
            FileHandle direct(std::fopen(target.c_str(), "wb"));
            if (!direct) return std::nullopt;
            return FileReplacement(std::move(direct), std::move(target), std::string());
        }
        if (info.exists && !MayWrite(target)) return std::nullopt;
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            std::string temporary = TemporaryNameFor(target);
            const int descriptor = CreateExclusive(temporary);
            if (descriptor < 0) {
                if (errno == EEXIST) continue;
                return std::nullopt;
            }
            CopyOwnershipAndPermissions(descriptor, info);
            FileHandle stream = StreamFromDescriptor(descriptor);
            if (!stream) {
                std::remove(temporary.c_str());
                return std::nullopt;
            }
            return FileReplacement(std::move(stream), std::move(target), std::move(temporary));
        }
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

FileReplacement::FileReplacement(FileHandle openStream, std::string target, std::string temporary)
    : stream(std::move(openStream)), targetPath(std::move(target)), temporaryPath(std::move(temporary)) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : stream(std::move(other.stream)),
      targetPath(std::move(other.targetPath)),
      temporaryPath(std::move(other.temporaryPath)) {
    other.temporaryPath.clear();
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Commit() {
    if (!stream) return false;
    const bool flushed = std::fflush(stream.get()) == 0 && !std::ferror(stream.get());
    const bool closed = std::fclose(stream.release()) == 0;
    if (!flushed || !closed) {
        Discard();
        return false;
    }
    if (temporaryPath.empty()) return true;
    if (!MoveOver(temporaryPath, targetPath)) {
        Discard();
        return false;
    }
    temporaryPath.clear();
    return true;
}

void FileReplacement::Discard() {
    stream.reset();
    if (!temporaryPath.empty()) {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

}  // namespace corvane
