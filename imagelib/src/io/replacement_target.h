#pragma once

#include <optional>
#include <string>

namespace corvane {

// What the file system says about the file a save is about to replace.
struct TargetInfo {
    bool unknown = false;  // the file system would not say (an error other than "no such file")
    bool exists = false;
    bool regular = false;
    unsigned permissions = 0;
    long long owner = -1;
    long long group = -1;
};

// The path a write to `path` reaches: symbolic links are followed to the file they name, even one
// that does not exist yet, so that the link stays and the named file is written. None, with errno
// set, for a loop of links, a link that cannot be read, or a system that fails to resolve it.
std::optional<std::string> FollowLinks(const std::string& path);

// Whether an error of a call that resolves a path is the system's own (EIO, ENOMEM), not one that
// the path explains (missing, not a folder, not searchable, a loop, too long, not a link).
bool SaysNothingOfThePath(int errorNumber);

// The folder part of `path` with its trailing separator; empty for a bare name.
std::string FolderPrefix(const std::string& path);

#if !defined(_WIN32)
// As many links as the system itself follows in one path before it gives up.
inline constexpr int kMostLinksFollowed = 40;

// The text of a symbolic link; none when it cannot be read.
std::optional<std::string> ReadLink(const std::string& link);
#endif

TargetInfo InspectTarget(const std::string& target);

// Whether the caller may open the existing file for writing (the file is not truncated).
bool MayWrite(const std::string& target);

// True where the folder lets the caller create a file but not rename one over this target: a
// folder with the sticky bit (a shared /tmp) lets only the file's owner, the folder's owner or a
// privileged caller replace a file in it.
bool StickyFolderForbidsReplacing(const std::string& target, const TargetInfo& info);

// Creates a new file that did not exist, as open(O_CREAT | O_EXCL) with `mode` (which the umask or
// the folder's default ACL narrow); a file descriptor, or -1 with errno set. Windows makes it
// readable and writable, whatever `mode`.
int CreateExclusive(const std::string& path, unsigned mode);

// Opens an existing file for writing from its first byte, keeping its bytes (the caller cuts it to
// its new length once written); never creates one. A file descriptor, or -1.
int OpenExistingForWriting(const std::string& target);

// Gives a complete replacement the access of the existing file at `target` that it replaces, so
// that nobody gains access: its owner and group where the system lets the caller set them (a
// privileged caller both; anyone else the group, where it is a member of it, the owner staying the
// caller); then its extended attributes, the access ACL among them (CopyExtendedAttributes); then
// its permission bits, so that with an ACL the group bits are the target's ACL mask again and never
// wider. Where the group is not kept, the ACL's entry of the owning group, the group bits (unless
// they are the mask), the others' bits and the set-group-ID bit are dropped; where the owner is not,
// the group's and others' bits are cut to the owner's and the set-user-ID bit is dropped
// (PermissionsKept). A new target is left as it was made: a plain create's permissions and ACL.
// False, with errno set, when any of it cannot be given.
bool GiveFinalOwnershipAndPermissions(int descriptor, const std::string& target, const TargetInfo& info);

// Renames `from` over `to`, replacing it in one step.
bool MoveOver(const std::string& from, const std::string& to);

// Whether anything has the name `path`: a file, a folder, a link (also one leading nowhere).
bool NamesAnything(const std::string& path);

// Moves `from` to the name `to` only where nothing has that name; false with errno EEXIST where
// something has, and then nothing is changed.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace corvane
