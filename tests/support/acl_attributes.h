#pragma once

// Access control lists and other extended attributes as the kernel keeps them (Linux), set and read
// through the attribute calls, so that no ACL tool is needed.

#if defined(__linux__)

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "bmp_builder.h"

namespace testing_support {

inline constexpr const char* kAccessAcl = "system.posix_acl_access";
inline constexpr const char* kDefaultAcl = "system.posix_acl_default";

// One entry of an ACL: its tag, permissions (r 4, w 2, x 1) and the id of a named user or group.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
};
inline constexpr std::uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10,
                               kOther = 0x20;
inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// An ACL as the kernel stores it (little-endian): version 2, then the entries, which must come in
// the order of their tags (and of their ids within a tag).
Bytes AclBytes(std::initializer_list<AclEntry> entries);

// The value of attribute `name` of the file at `path`; none when it has none or it cannot be read.
std::optional<Bytes> Attribute(const std::string& path, const char* name);

bool SetAttribute(const std::string& path, const char* name, const Bytes& value);

}  // namespace testing_support

// A test folder whose file system keeps the attributes asked for; skips the test otherwise.
#define SKIP_WITHOUT_ATTRIBUTE(path, name, value)                                                                     \
    do {                                                                                                              \
        if (!testing_support::SetAttribute(path, name, value)) {                                                      \
            if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS)                                           \
                GTEST_SKIP() << "the file system of " << path << " keeps no " << name << " (" << std::strerror(errno) \
                             << ")";                                                                                  \
            FAIL() << "setting " << name << " on " << path << ": " << std::strerror(errno);                           \
        }                                                                                                             \
    } while (false)

#endif  // defined(__linux__)
