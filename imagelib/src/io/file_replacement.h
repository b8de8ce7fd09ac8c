#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "file_at_stake.h"
#include "file_handle.h"
#include "replacement_target.h"
#include "signal_hold.h"
#include "temporary_beside.h"

namespace corvane {

// Writes a file so that its target is either replaced whole or left as it was, wherever the
// target's folder allows it. A regular (or not yet existing) target is written through a temporary
// file beside it, on Linux without a name until it is complete. The replacement of an existing
// target is readable by its owner alone until it is complete; only then is it given the target's
// access, so that nobody gains any: its owner and group where the system lets the caller set them
// (a privileged caller both, anyone else a group it is a member of); its extended attributes, the
// access ACL among them; its permission bits (so its group bits are the target's, with an ACL its
// mask, and never wider). A group that cannot be kept gets nothing: the group's bits (with an ACL,
// its entry of the owning group), the others' bits and the set-group-ID bit are dropped, rather than
// handed to the caller's group. An owner that cannot be kept (the caller replaces another user's
// file) becomes one of the group or the others, whose bits are cut to the owner's. A new target is
// made as a plain create makes it (0666 under the umask or the folder's default ACL: the same mode
// and ACL as open(O_CREAT)). Where an attribute the target has cannot be given to the replacement
// (EPERM, ENOTSUP...), Commit fails with that error and the target stays as it was. Then the
// temporary file is named and renamed over the target; from the naming until the rename (or the
// removal that follows a failure) SIGINT, SIGTERM and SIGHUP wait in the calling thread, so a
// process they end leaves no file behind. An existing target the caller may not write is refused.
// A symbolic link is followed, also to a file that does not exist yet, and stays a link. A target
// with several hard links is replaced by a new file under the one name written; its other names
// keep the old contents.
//
// Written directly instead, as a plain write would: a target that is not a regular file (a device,
// a pipe); a path in or through /dev or /proc (/dev/stdout, /dev/fd/N, /proc/self/fd/N), where
// nothing is ever created or renamed and a descriptor of this process open for writing is written
// through, at its position; and, where DirectWrite::Allowed, an existing regular target the caller
// may write in a folder that takes no temporary file from the caller or does not let the caller
// rename over the target (a sticky shared folder). An existing regular file written directly from
// its first byte keeps its bytes until they are overwritten and is cut to its new length at
// Commit; ReserveLength makes sure beforehand that the whole new length fits. Begin makes such a
// file this writer's alone before any of its bytes can change: it waits for an exclusive lock on
// the file (flock(LOCK_EX) on POSIX, advisory, so it holds back every writer that locks, as this
// library's do; LockFileEx on Windows), held until the file is closed at Commit or discarded; a
// second writer in place waits for the first to finish, so each file is one writer's whole bytes.
// Where the file system takes no lock, the file is written unlocked. A caller that holds a lock of
// its own on the file through another descriptor waits for itself: it must release it first. From
// then on, too, SIGINT, SIGTERM and SIGHUP wait in the calling thread (pthread_sigmask; nothing on
// Windows) until the file is cut to length and closed, or discarded; the caller's own signal mask
// then comes back as it was, and a signal that came meanwhile is delivered: the process ends, or
// the host's handler runs, with the file whole. No handler is installed and no disposition
// changed. A signal sent to the process reaches any other thread of it that does not block it, and
// SIGKILL reaches it anyway: that still cuts off a file written in place. A replacement that holds
// signals belongs to the thread that began it, which also commits or discards it.
//
// With Existing::Keep nothing that has a name is ever replaced: Begin refuses a target that exists
// (a link leading nowhere too), with errno EEXIST, and Commit gives the finished file its name by a
// call that never replaces (linkat of the unnamed file, renameat2 with RENAME_NOREPLACE or link of a
// named one; MoveFileEx without replacing on Windows). A file that appeared at the name meanwhile
// is kept: Commit fails with EEXIST and removes the temporary file.
//
// Every regular file written (the temporary file, a file written in place, a regular file reached
// through a descriptor of this process, at its position) must fit the process's file-size limit
// (RLIMIT_FSIZE) whole: ReserveLength refuses one that would not, with errno EFBIG, before any byte
// is written, so no write can end the process by SIGXFSZ or stop midway at the limit.
class FileReplacement {
public:
    enum class DirectWrite { Allowed, OnlyNonRegularTargets };
    // Whether a file found at the target's name (a link leading nowhere too) may be replaced.
    enum class Existing { Replace, Keep };

    // None when the target cannot be written as described. `inPlaceDeclined`, when given, learns
    // whether OnlyNonRegularTargets alone stood in the way: the target would have been written in place.
    static std::optional<FileReplacement> Begin(const char* targetPath, DirectWrite directWrite = DirectWrite::Allowed,
                                                bool* inPlaceDeclined = nullptr, Existing existing = Existing::Replace);

    // Written directly through a copy of the caller's open `descriptor`, at its position (its end
    // where it appends), as a plain write to it would: nothing is created, renamed, locked or cut,
    // and no signal waits. None, with errno set, when it cannot be copied.
    static std::optional<FileReplacement> BeginOnDescriptor(int descriptor);

    // `counter`, where given, is increased once the file has taken its place (or been written in
    // place whole), while the ending signals still wait: a host that ends on a signal counts truly.
    void CountPlacementIn(std::atomic<std::uint64_t>* counter) { placedCount = counter; }

    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Without a successful Commit the temporary file is removed and the target stays as it was.
    ~FileReplacement();

    std::FILE* Stream() const { return stream.get(); }
    // True when the stream writes the target itself rather than a temporary file.
    bool WritesDirectly() const { return place.writesDirectly; }
    // Called after Begin and before the first write with the length the finished file will have.
    // False, with errno EFBIG and nothing written, when a regular file written would go past the
    // process's file-size limit. For an existing regular file written directly, also reserves room
    // for all of it before any of its bytes changes; false, with the file as it was, when there is
    // not room. Where the file system cannot reserve room, answers true and the writes go ahead
    // unreserved.
    bool ReserveLength(std::uint64_t finalLength);
    // Flushes and closes the stream, then moves the file into place (a file written directly is
    // cut to the length written); false, with errno set by the step that failed, when any fails.
    bool Commit();

private:
    struct Destination {
        std::string target;
        std::string temporaryPath;  // a temporary's name; empty while it has none or when writing directly
        bool writesDirectly = false;
        bool existingRegular = false;  // a regular file written directly from its first byte
        TargetInfo info;
        Existing existing = Existing::Replace;
    };

    FileReplacement(FileHandle openStream, Destination destination);
    static std::optional<FileReplacement> BeginDirect(const std::string& target, const TargetInfo& info);
    static std::optional<FileReplacement> BeginBeside(const TemporaryBeside& temporary, const std::string& target,
                                                      const TargetInfo& info, Existing existing);
    static std::optional<FileReplacement> BeginInSystemFolder(const char* targetPath, int ownDescriptor,
                                                              DirectWrite directWrite, bool* inPlaceDeclined);
    void HoldForWritingInPlace();
    bool FitsFileSizeLimit(std::uint64_t finalLength) const;
    bool CommitDirect(bool flushed);
    bool CommitTemporary(bool flushed);
    bool PutInPlace(TemporaryBeside& temporary);
    void Discard();
    void CountPlacement() {
        if (placedCount != nullptr) placedCount->fetch_add(1, std::memory_order_relaxed);
    }

    FileHandle stream;
    Destination place;
    std::optional<std::uint64_t> lengthBeforeReservation;  // set while a reservation may have grown the file
    bool locked = false;                                   // the file written in place is locked for this writer
    std::optional<SignalHold> signalHold;                  // held from Begin while a file is written in place
    std::optional<FileAtStake> namedTemporary;             // while a temporary file has a name to leave behind
    std::atomic<std::uint64_t>* placedCount = nullptr;
};

}  // namespace corvane
