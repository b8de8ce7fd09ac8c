/*
 * Builds POSIX ACL attribute values byte for byte and sets and reads extended attributes by path,
 * so tests can give files ACLs and compare them exactly.
 */
#include "acl_attributes.h"

#if defined(__linux__)

#include <sys/xattr.h>

namespace testing_support {

Bytes AclBytes(std::initializer_list<AclEntry> entries) {
    Bytes bytes;
    AppendLittleEndian32(bytes, 2);
    for (const AclEntry& entry : entries) {
        AppendLittleEndian16(bytes, entry.tag);
        AppendLittleEndian16(bytes, entry.permissions);
        AppendLittleEndian32(bytes, entry.id);
    }
    return bytes;
}

std::optional<Bytes> Attribute(const std::string& path, const char* name) {
    // A value longer than this buffer makes getxattr fail, which here reads the same as having no
    // attribute.
    Bytes value(65536);
    const ssize_t length = getxattr(path.c_str(), name, value.data(), value.size());
    if (length < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(length));
    return value;
}

bool SetAttribute(const std::string& path, const char* name, const Bytes& value) {
    return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

}  // namespace testing_support

#endif  // defined(__linux__)
