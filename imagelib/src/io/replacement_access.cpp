/*
 * Gives a replacement file the target's owner and group where the caller may set them, then
 * narrows the target's permission bits by whatever could not be kept.
 */
#include "replacement_access.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

namespace {

constexpr unsigned kSetUserId = 04000;
constexpr unsigned kSetGroupId = 02000;
constexpr unsigned kGroupBits = 0070;
constexpr unsigned kOtherBits = 0007;

}  // namespace

std::optional<KeptIdentity> KeepOwnerAndGroup(int descriptor, const TargetInfo& info) {
#if defined(_WIN32)
    (void)descriptor;
    (void)info;
    return KeptIdentity{true, true};
#else
    const auto owner = static_cast<uid_t>(info.owner);
    const auto group = static_cast<gid_t>(info.group);
    // A privileged caller sets owner and group in one call, and any failure is reported.
    if (geteuid() == 0) {
        if (fchown(descriptor, owner, group) != 0) return std::nullopt;
        return KeptIdentity{true, true};
    }
    struct stat made {};
    if (fstat(descriptor, &made) != 0) return std::nullopt;
    // A group the caller is not a member of is refused (EPERM): the replacement stays in its own.
    const bool groupKept = made.st_gid == group || fchown(descriptor, static_cast<uid_t>(-1), group) == 0;
    return KeptIdentity{made.st_uid == owner, groupKept};
#endif
}

unsigned PermissionsKept(unsigned permissions, KeptIdentity kept, GroupBits groupBits) {
    unsigned bits = permissions & 07777;
    if (!kept.owner) {
        const unsigned ownerBits = (bits >> 6) & 07;
        // For 0576 with the owner not kept, the owner's bits are 5, so 020 and 002 are cleared,
        // giving 0554.
        bits &= ~(kSetUserId | ((~ownerBits & 07) << 3) | (~ownerBits & 07));
    }
    if (!kept.group) {
        bits &= ~(kSetGroupId | kOtherBits);
        // With AclMask the group bits are the ACL's mask, whose owning-group entry is already
        // emptied, so they stay.
        if (groupBits != GroupBits::AclMask) bits &= ~kGroupBits;
    }
    return bits;
}

}  // namespace corvane
