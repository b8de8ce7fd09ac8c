#pragma once

#include <string>

namespace corvane {

// The attribute that holds a file's access ACL (Linux).
inline constexpr const char* kAccessAcl = "system.posix_acl_access";

// Gives the complete replacement open as `replacement` every extended attribute that the file at
// `target` has (Linux: user.*, security.*, trusted.* as far as the caller may see them, and the
// access ACL, system.posix_acl_access), before the replacement takes its place; an access ACL the
// replacement got from its folder's default ACL but the target does not have is taken away again,
// so the replacement grants no one more than the target did. An attribute the replacement already
// has with the same value is left alone. False, with errno set, when an attribute the target has
// cannot be read or given to the replacement (EPERM, ENOTSUP, EACCES, ENOSPC...): the replacement
// must not then take the target's place. True where the target's file system keeps no attributes,
// and on systems without them (Windows, POSIX systems other than Linux).
bool CopyExtendedAttributes(const std::string& target, int replacement);

}  // namespace corvane
