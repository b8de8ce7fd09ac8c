#include "file_replacement.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <utility>

#include "errno_kept.h"
#include "file_lock.h"
#include "host_path.h"
#include "length_reservation.h"
#include "stream.h"
#include "system_paths.h"
#include "temporary_beside.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <stdio_ext.h>
#endif

namespace corvane {

namespace {

FileHandle StreamFromDescriptor(int descriptor) {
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

int DuplicateDescriptor(int descriptor) {
#if defined(_WIN32)
    return _dup(descriptor);
#else
    return fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
#endif
}

void CloseDescriptor(int descriptor) {
    if (descriptor < 0) return;
#if defined(_WIN32)
    _close(descriptor);
#else
    close(descriptor);
#endif
}

// Where the C library allows it, bytes written to the stream but not yet to its file are dropped.
void DropBufferedBytes(std::FILE* stream) {
#if defined(__linux__)
    __fpurge(stream);
#else
    (void)stream;
#endif
}

#if !defined(_WIN32)
// A path in or through /dev or /proc is opened as a plain write opens it, but never created: a
// descriptor of this process it names is written through a copy of it (sharing its position, so
// what the process wrote before and writes after stays in order); any other name is opened anew.
// -1 when it cannot be written.
int OpenInSystemFolder(const char* targetPath, int ownDescriptor) {
    if (ownDescriptor >= 0) return fcntl(ownDescriptor, F_DUPFD_CLOEXEC, 0);
    return open(targetPath, O_WRONLY | O_CLOEXEC);
}

bool IsRegularFile(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Where writes through a descriptor of this process begin in the regular file it is open on: its
// end when it appends, else its position. None for a file that is not regular, which no file-size
// limit applies to.
std::optional<std::uint64_t> StartOfWrites(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) return static_cast<std::uint64_t>(status.st_size);
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    return static_cast<std::uint64_t>(position > 0 ? position : 0);
}
#endif

}  // namespace

std::optional<FileReplacement> FileReplacement::Begin(const char* targetPath, DirectWrite directWrite,
                                                      bool* inPlaceDeclined, Existing existing) {
    if (NamesNoFile(targetPath)) return std::nullopt;
    try {
        if (existing == Existing::Keep && NamesAnything(targetPath)) {
            errno = EEXIST;
            return std::nullopt;
        }
#if !defined(_WIN32)
        const SystemPath system = DescribeSystemPath(targetPath);
        if (system.systemError != 0) {
            errno = system.systemError;
            return std::nullopt;
        }
        if (system.inSystemFolder)
            return BeginInSystemFolder(targetPath, system.ownDescriptor, directWrite, inPlaceDeclined);
#endif
        const std::optional<std::string> target = FollowLinks(targetPath);
        if (!target) return std::nullopt;
        const TargetInfo info = InspectTarget(*target);
        if (info.unknown) return std::nullopt;
        if (info.exists && !info.regular) return BeginDirect(*target, info);
        if (info.exists && !MayWrite(*target)) return std::nullopt;
        bool folderRefused = StickyFolderForbidsReplacing(*target, info);
        if (!folderRefused) {
            FileAtStake maybeNamed;  // from before the file exists, where it gets a name
            const TemporaryBeside temporary = CreateTemporaryBeside(
                *target, info.exists ? TemporaryAccess::OwnerOnly : TemporaryAccess::AsPlainCreate);
            if (temporary.descriptor >= 0) {
                auto replacement = BeginBeside(temporary, *target, info, existing);
                if (replacement && !temporary.path.empty()) replacement->namedTemporary.emplace(std::move(maybeNamed));
                return replacement;
            }
            folderRefused = temporary.folderRefused;
        }
        // The folder allows no safe replacement, but the file itself may be written: as a plain write.
        if (folderRefused && info.exists) {
            if (directWrite == DirectWrite::Allowed) return BeginDirect(*target, info);
            if (inPlaceDeclined) *inPlaceDeclined = true;
        }
    } catch (const std::bad_alloc&) {}
    return std::nullopt;
}

std::optional<FileReplacement> FileReplacement::BeginOnDescriptor(int descriptor) {
    FileHandle direct = StreamFromDescriptor(DuplicateDescriptor(descriptor));
    if (!direct) return std::nullopt;
    return FileReplacement(std::move(direct), Destination{{}, {}, true, false, {}});
}

std::optional<FileReplacement> FileReplacement::BeginDirect(const std::string& target, const TargetInfo& info) {
    FileHandle direct = StreamFromDescriptor(OpenExistingForWriting(target));
    if (!direct) return std::nullopt;
    FileReplacement replacement(std::move(direct), Destination{target, {}, true, info.regular, info});
    if (info.regular) replacement.HoldForWritingInPlace();
    return replacement;
}

std::optional<FileReplacement> FileReplacement::BeginBeside(const TemporaryBeside& temporary, const std::string& target,
                                                            const TargetInfo& info, Existing existing) {
    FileHandle written = StreamFromDescriptor(temporary.descriptor);
    if (!written) {
        if (!temporary.path.empty()) RemovePath(temporary.path.c_str());
        return std::nullopt;
    }
    return FileReplacement(std::move(written), Destination{target, temporary.path, false, false, info, existing});
}

// A regular file reached through /dev or /proc is written in place, so it is declined where only
// other targets may be written directly.
std::optional<FileReplacement> FileReplacement::BeginInSystemFolder(const char* targetPath, int ownDescriptor,
                                                                    DirectWrite directWrite, bool* inPlaceDeclined) {
#if defined(_WIN32)
    (void)targetPath;
    (void)ownDescriptor;
    (void)directWrite;
    (void)inPlaceDeclined;
    return std::nullopt;
#else
    FileHandle direct = StreamFromDescriptor(OpenInSystemFolder(targetPath, ownDescriptor));
    if (!direct) return std::nullopt;
    const bool regular = IsRegularFile(DescriptorOfStream(direct.get()));
    if (regular && directWrite == DirectWrite::OnlyNonRegularTargets) {
        if (inPlaceDeclined) *inPlaceDeclined = true;
        return std::nullopt;
    }
    // Through a descriptor of this process the file is written at that descriptor's position.
    const bool fromFirstByte = regular && ownDescriptor < 0;
    FileReplacement replacement(std::move(direct), Destination{targetPath, {}, true, fromFirstByte, {}});
    if (fromFirstByte) replacement.HoldForWritingInPlace();
    return replacement;
#endif
}

FileReplacement::FileReplacement(FileHandle openStream, Destination destination)
    : stream(std::move(openStream)), place(std::move(destination)) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : stream(std::move(other.stream)),
      place(std::move(other.place)),
      lengthBeforeReservation(other.lengthBeforeReservation),
      locked(other.locked),
      signalHold(std::move(other.signalHold)),
      namedTemporary(std::move(other.namedTemporary)),
      placedCount(other.placedCount) {
    other.place.temporaryPath.clear();
    other.locked = false;
    other.signalHold.reset();
    other.namedTemporary.reset();
}

FileReplacement::~FileReplacement() { Discard(); }

// The file is this writer's alone before its first byte changes: a second writer waits here until
// the first has closed it. Only then are the signals held back, so that the wait itself can be
// interrupted (nothing has changed yet).
void FileReplacement::HoldForWritingInPlace() {
    locked = LockWholeFile(DescriptorOfStream(stream.get()));
    signalHold.emplace();
}

bool FileReplacement::FitsFileSizeLimit(std::uint64_t finalLength) const {
#if defined(_WIN32)
    (void)finalLength;
    return true;
#else
    std::uint64_t start = 0;
    if (place.writesDirectly && !place.existingRegular) {
        const std::optional<std::uint64_t> position = StartOfWrites(DescriptorOfStream(stream.get()));
        if (!position) return true;
        start = *position;
    }
    return finalLength <= UINT64_MAX - start && WithinFileSizeLimit(start + finalLength);
#endif
}

bool FileReplacement::ReserveLength(std::uint64_t finalLength) {
    if (!stream) return false;
    // A write past the process's file-size limit would fail midway, or end the process by SIGXFSZ
    // (a named temporary file left behind, a file written in place cut off): refused before any byte.
    if (!FitsFileSizeLimit(finalLength)) {
        errno = EFBIG;
        return false;
    }
    if (!place.writesDirectly || !place.existingRegular) return true;
    const std::optional<std::uint64_t> before = RegularFileLength(stream.get());
    if (!before) return false;
    if (ReserveFileLength(DescriptorOfStream(stream.get()), finalLength) == Reservation::Refused) return false;
    lengthBeforeReservation = before;
    return true;
}

bool FileReplacement::Commit() {
    if (!stream) return false;
    const bool flushed = std::fflush(stream.get()) == 0 && !std::ferror(stream.get());
    return place.writesDirectly ? CommitDirect(flushed) : CommitTemporary(flushed);
}

// The file keeps no byte of its old contents past the new ones.
bool FileReplacement::CommitDirect(bool flushed) {
    bool written = flushed;
    if (written && place.existingRegular) {
        const std::optional<std::uint64_t> length = CurrentOffset(stream.get());
        written = length && SetFileLength(DescriptorOfStream(stream.get()), *length);
    }
    lengthBeforeReservation.reset();
    if (locked) ReleaseFileLock(DescriptorOfStream(stream.get()));
    locked = false;
    const bool closed = std::fclose(stream.release()) == 0;
    if (written && closed) CountPlacement();
    signalHold.reset();
    return written && closed;
}

// The complete file gets its final owner and permissions, and only then a name and its place.
bool FileReplacement::CommitTemporary(bool flushed) {
    if (!flushed || !GiveFinalOwnershipAndPermissions(DescriptorOfStream(stream.get()), place.target, place.info)) {
        Discard();
        return false;
    }
    // The stream is closed before the file gets a name, so that a process stopped at any moment
    // until the rename leaves at most a complete file with a hidden name; a second descriptor
    // keeps an unnamed file reachable meanwhile. A named one needs none (and Windows renames no
    // file that is still open).
    const bool unnamed = place.temporaryPath.empty();
    TemporaryBeside temporary{unnamed ? DuplicateDescriptor(DescriptorOfStream(stream.get())) : -1, place.temporaryPath,
                              false};
    const bool closed = std::fclose(stream.release()) == 0;
    // From the name given to the finished file until it has replaced the target (or been removed
    // again), SIGINT, SIGTERM and SIGHUP wait: a process they end leaves no file behind.
    const SignalHold hold;
    const bool moved = closed && (!unnamed || temporary.descriptor >= 0) && PutInPlace(temporary);
    CloseDescriptor(temporary.descriptor);
    if (!moved) {
        Discard();
        return false;
    }
    place.temporaryPath.clear();
    namedTemporary.reset();
    CountPlacement();
    return true;
}

bool FileReplacement::PutInPlace(TemporaryBeside& temporary) {
    if (place.existing == Existing::Keep) {
        const bool placed = PlaceWithoutReplacing(temporary, place.target);
        place.temporaryPath = temporary.path;
        return placed;
    }
    const bool named = NameTemporary(temporary, place.target);
    place.temporaryPath = temporary.path;
    return named && MoveOver(place.temporaryPath, place.target);
}

void FileReplacement::Discard() {
    const ErrnoKept cause;
    if (stream && place.writesDirectly && place.existingRegular) {
        DropBufferedBytes(stream.get());
        if (lengthBeforeReservation && CurrentOffset(stream.get()) == std::uint64_t{0})
            SetFileLength(DescriptorOfStream(stream.get()), *lengthBeforeReservation);
    }
    lengthBeforeReservation.reset();
    if (stream && locked) ReleaseFileLock(DescriptorOfStream(stream.get()));
    locked = false;
    stream.reset();
    if (!place.temporaryPath.empty()) {
        RemovePath(place.temporaryPath.c_str());
        place.temporaryPath.clear();
    }
    namedTemporary.reset();
    signalHold.reset();
}

}  // namespace corvane
