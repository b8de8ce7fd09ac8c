#include "owning_group_acl.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "extended_attributes.h"

#if defined(__linux__)
#include <sys/xattr.h>
#endif

namespace corvane {

#if defined(__linux__)

namespace {

// The attribute holds a version word, then entries of a tag, permissions and an id, little-endian.
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kEntryBytes = 8;
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kGroupObject = 0x04;
constexpr std::uint16_t kMask = 0x10;
// The largest value the kernel keeps in an attribute (XATTR_SIZE_MAX): read whole in one call.
constexpr std::size_t kLargestValue = 65536;

std::uint32_t LittleEndian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t index = count; index-- > 0;) value = (value << 8) | bytes[index];
    return value;
}

bool NoAcl(int error) { return error == ENODATA || error == ENOTSUP || error == ENOSYS; }

}  // namespace

GroupBits ShutOutOwningGroupInAcl(int descriptor) {
    std::vector<unsigned char> acl;
    try {
        acl.resize(kLargestValue);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return GroupBits::Unknown;
    }
    const ssize_t read = fgetxattr(descriptor, kAccessAcl, acl.data(), acl.size());
    if (read < 0) return NoAcl(errno) ? GroupBits::OwningGroup : GroupBits::Unknown;
    acl.resize(static_cast<std::size_t>(read));
    if (acl.size() < kHeaderBytes || (acl.size() - kHeaderBytes) % kEntryBytes != 0 ||
        LittleEndian(acl.data(), 4) != kAclVersion) {
        errno = EINVAL;
        return GroupBits::Unknown;
    }
    bool hasMask = false;
    for (std::size_t entry = kHeaderBytes; entry < acl.size(); entry += kEntryBytes) {
        const std::uint32_t tag = LittleEndian(&acl[entry], 2);
        if (tag == kMask) hasMask = true;
        if (tag == kGroupObject) acl[entry + 2] = acl[entry + 3] = 0;
    }
    // Without a mask the group bits are the group entry itself, which clearing them empties.
    if (!hasMask) return GroupBits::OwningGroup;
    return fsetxattr(descriptor, kAccessAcl, acl.data(), acl.size(), 0) == 0 ? GroupBits::AclMask : GroupBits::Unknown;
}

#else

GroupBits ShutOutOwningGroupInAcl(int descriptor) {
    (void)descriptor;
    return GroupBits::OwningGroup;
}

#endif

}  // namespace corvane
