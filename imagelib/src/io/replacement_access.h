#pragma once

#include <optional>

#include "owning_group_acl.h"
#include "replacement_target.h"

namespace corvane {

// Which of the replaced file's owner and group its replacement has.
struct KeptIdentity {
    bool owner = false;
    bool group = false;
};

// Gives the replacement open as `descriptor` the target's owner and group as far as the system lets
// the caller. A privileged caller gives both (none, with errno set, when that fails). Anyone else
// keeps the owner only where it is the caller, and the group where the caller may set it (a group
// it is a member of) or where the replacement has it already (from a set-group-ID folder).
std::optional<KeptIdentity> KeepOwnerAndGroup(int descriptor, const TargetInfo& info);

// The permission bits the replacement gets from the target's `permissions`, so that nobody gains
// access through what was not kept. An owner not kept becomes one of the group or the others: their
// bits are cut to the owner's, and the set-user-ID bit goes. A group not kept would hand its bits
// to another group, and its members would fall to the others' bits: the group's bits (unless they
// stand for an ACL's mask, the owning group shut out of the ACL already), the others' bits and the
// set-group-ID bit go.
unsigned PermissionsKept(unsigned permissions, KeptIdentity kept, GroupBits groupBits);

}  // namespace corvane
