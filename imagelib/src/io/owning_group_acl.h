#pragma once

namespace corvane {

// What a file's group permission bits stand for once its owning group has been shut out.
enum class GroupBits {
    OwningGroup,  // no access ACL with a mask: the bits are the owning group's own
    AclMask,      // the file's access ACL has a mask: the bits are the mask of named users and groups
    Unknown,      // the ACL could not be read or written (errno set)
};

// Takes every permission from the owning group's entry (group::) of the access ACL of the file open
// as `descriptor`, where it has one with a mask: its named users and groups keep theirs, under the
// mask. A file without such an ACL is left alone (Linux only; elsewhere there are none): its group
// bits are then the owning group's, for the caller to clear.
GroupBits ShutOutOwningGroupInAcl(int descriptor);

}  // namespace corvane
