#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "file_handle.h"
#include "replacement_target.h"
#include "temporary_beside.h"

namespace corvane {

// Writes a file so that its target is either replaced whole or left as it was, wherever the
// target's folder allows it. A regular (or not yet existing) target is written through a temporary
// file beside it, readable by its owner alone and, on Linux, without a name until it is complete;
// only then is it given the target's permission bits (and, for a caller allowed to give files
// away, its owner and group; a new target gets the permissions a plain create gives) and renamed
// over the target. An existing target the caller may not write is refused. A symbolic link is
// followed, also to a file that does not exist yet, and stays a link. A target with several hard
// links is replaced by a new file under the one name written; its other names keep the old
// contents.
//
// Written directly instead, as a plain write would: a target that is not a regular file (a device,
// a pipe); a path in or through /dev or /proc (/dev/stdout, /dev/fd/N, /proc/self/fd/N), where
// nothing is ever created or renamed and a descriptor of this process open for writing is written
// through, at its position; and, where DirectWrite::Allowed, an existing regular target the caller
// may write in a folder that takes no temporary file from the caller or does not let the caller
// rename over the target (a sticky shared folder). An existing regular file written directly keeps
// its bytes until they are overwritten and is cut to its new length at Commit; ReserveLength
// makes sure beforehand that the whole new length fits.
class FileReplacement {
public:
    enum class DirectWrite { Allowed, OnlyNonRegularTargets };

    // None when the target cannot be written as described. `inPlaceDeclined`, when given, learns
    // whether OnlyNonRegularTargets alone stood in the way: the target would have been written in place.
    static std::optional<FileReplacement> Begin(const char* targetPath, DirectWrite directWrite = DirectWrite::Allowed,
                                                bool* inPlaceDeclined = nullptr);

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
    // For an existing regular file written directly, reserves room for all of it before any of
    // its bytes changes; false, with the file as it was, when there is not room or the length is
    // beyond the process's file-size limit. Where the file system cannot reserve room, answers true
    // and the writes go ahead unreserved. True at once for every other target.
    bool ReserveLength(std::uint64_t finalLength);
    // Flushes and closes the stream, then moves the file into place (a file written directly is
    // cut to the length written); false when any step fails.
    bool Commit();

private:
    struct Destination {
        std::string target;
        std::string temporaryPath;  // a temporary's name; empty while it has none or when writing directly
        bool writesDirectly = false;
        bool existingRegular = false;  // a regular file written directly from its first byte
        TargetInfo info;
    };

    FileReplacement(FileHandle openStream, Destination destination);
    static std::optional<FileReplacement> BeginDirect(const std::string& target, const TargetInfo& info);
    static std::optional<FileReplacement> BeginBeside(const TemporaryBeside& temporary, const std::string& target,
                                                      const TargetInfo& info);
    static std::optional<FileReplacement> BeginInSystemFolder(const char* targetPath, int ownDescriptor,
                                                              DirectWrite directWrite, bool* inPlaceDeclined);
    bool CommitDirect(bool flushed);
    bool CommitTemporary(bool flushed);
    void Discard();

    FileHandle stream;
    Destination place;
    std::optional<std::uint64_t> lengthBeforeReservation;  // set while a reservation may have grown the file
};

}  // namespace corvane
