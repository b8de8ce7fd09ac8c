/*
 * Begin follows links in the target path, then either opens the target itself or creates a
 * temporary file beside it, and returns a FileReplacement holding the stream. Commit flushes and
 * closes the stream, then renames a temporary over the target. Discard, which the destructor also
 * runs, removes any temporary still left. A failed step gives no object or a false Commit.
 */
#include "file_replacement.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <utility>

#include "process_id.h"
#include "replacement_target.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace corvane {

namespace {

constexpr int kTemporaryNameAttempts = 100;

// Together with the process id, it gives each name this process makes a different number. A name
// that is already taken still moves on to the next attempt.
std::atomic<unsigned> temporaryCounter{0};

// A short hidden name in the target's own folder, so the final rename never crosses file systems.
std::string TemporaryNameFor(const std::string& target) {
    return FolderPrefix(target) + ".bmpsave-" + std::to_string(CurrentProcessId()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

FileHandle StreamFromDescriptor(int descriptor) {
    // A negative descriptor means the open failed. When fdopen fails, the descriptor is closed
    // here so it is not left open.
    if (descriptor < 0) return FileHandle();
#if defined(_WIN32)
    FileHandle stream(_fdopen(descriptor, "wb"));
    if (!stream) _close(descriptor);
#else
    FileHandle stream(fdopen(descriptor, "wb"));
    if (!stream) close(descriptor);
#endif
    return stream;
}

struct TemporaryFile {
    FileHandle stream;
    std::string path;
    bool folderRefused = false;  // the folder takes no new file from the caller
};

TemporaryFile CreateTemporaryBeside(const std::string& target, const TargetInfo& info) {
    TemporaryFile temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.path = TemporaryNameFor(target);
        const int descriptor = CreateExclusive(temporary.path);
        // A name that already exists is retried with the next counter value, up to 100 times; any
        // other error stops the loop.
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) {
            // Only a permission error counts as the folder refusing, which later allows a direct
            // write; other errors simply fail.
            temporary.folderRefused = errno == EACCES || errno == EPERM;
            break;
        }
        CopyOwnershipAndPermissions(descriptor, info);
        temporary.stream = StreamFromDescriptor(descriptor);
        if (!temporary.stream) std::remove(temporary.path.c_str());
        break;
    }
    // An empty path marks failure, so there is nothing left for Discard to remove.
    if (!temporary.stream) temporary.path.clear();
    return temporary;
}

}  // namespace

std::optional<FileReplacement> FileReplacement::Begin(const char* targetPath, DirectWrite directWrite,
                                                      bool* inPlaceDeclined) {
    if (targetPath == nullptr || *targetPath == '\0') return std::nullopt;
    try {
        const std::optional<std::string> target = FollowLinks(targetPath);
        if (!target) return std::nullopt;
        const auto writeDirectly = [&]() -> std::optional<FileReplacement> {
            FileHandle direct = StreamFromDescriptor(OpenExistingForWriting(*target));
            if (!direct) return std::nullopt;
            return FileReplacement(std::move(direct), *target, std::string());
        };
        const TargetInfo info = InspectTarget(*target);
        // Devices, pipes and other non-regular targets are written in place whatever directWrite
        // says.
        if (info.exists && !info.regular) return writeDirectly();
        if (info.exists && !MayWrite(*target)) return std::nullopt;
        bool folderRefused = StickyFolderForbidsReplacing(*target, info);
        if (!folderRefused) {
            TemporaryFile temporary = CreateTemporaryBeside(*target, info);
            if (temporary.stream)
                return FileReplacement(std::move(temporary.stream), *target, std::move(temporary.path));
            folderRefused = temporary.folderRefused;
        }
        // The folder allows no safe replacement, but the file itself may be written: as a plain write.
        if (folderRefused && info.exists) {
            if (directWrite == DirectWrite::Allowed) return writeDirectly();
            if (inPlaceDeclined) *inPlaceDeclined = true;
        }
    } catch (const std::bad_alloc&) {}
    return std::nullopt;
}

FileReplacement::FileReplacement(FileHandle openStream, std::string target, std::string temporary)
    : stream(std::move(openStream)),
      targetPath(std::move(target)),
      temporaryPath(std::move(temporary)),
      writesDirectly(temporaryPath.empty()) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : stream(std::move(other.stream)),
      targetPath(std::move(other.targetPath)),
      temporaryPath(std::move(other.temporaryPath)),
      writesDirectly(other.writesDirectly) {
    // Clearing the moved-from path keeps that object's destructor from removing the file the new
    // object now holds.
    other.temporaryPath.clear();
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Commit() {
    if (!stream) return false;
    const bool flushed = std::fflush(stream.get()) == 0 && !std::ferror(stream.get());
    // release() hands the stream to fclose, so the handle does not close it again. The file is
    // closed even when the flush failed.
    const bool closed = std::fclose(stream.release()) == 0;
    if (!flushed || !closed) {
        Discard();
        return false;
    }
    if (writesDirectly) return true;
    if (!MoveOver(temporaryPath, targetPath)) {
        Discard();
        return false;
    }
    // Cleared so the destructor's Discard does not remove the file that now has the target's name.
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
