#include "extended_attributes.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace corvane {

#if defined(__linux__)

namespace {

// A value or a list may change size between the call that measures it and the one that reads it.
constexpr int kReadAttempts = 4;

// Where the attributes are read from: the target open for reading where the caller may read it,
// else its path (a write-only file: the ACL can still be read by name).
struct Source {
    int descriptor = -1;
    const std::string* path = nullptr;

    ssize_t List(char* names, std::size_t size) const {
        return descriptor >= 0 ? flistxattr(descriptor, names, size) : llistxattr(path->c_str(), names, size);
    }
    ssize_t Get(const char* name, void* value, std::size_t size) const {
        return descriptor >= 0 ? fgetxattr(descriptor, name, value, size) : lgetxattr(path->c_str(), name, value, size);
    }
};

// Reads something whose size is asked first (size 0) and that may grow meanwhile; none with errno
// set when it cannot be read.
template <typename Read>
std::optional<std::vector<char>> ReadSized(Read read) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0) return std::nullopt;
        std::vector<char> bytes(static_cast<std::size_t>(needed) + 1);
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

std::optional<std::vector<char>> ValueOf(int descriptor, const char* name) {
    return ReadSized([&](char* value, std::size_t size) { return fgetxattr(descriptor, name, value, size); });
}

bool GiveAttribute(const Source& source, const char* name, int replacement) {
    const auto value = ReadSized([&](char* bytes, std::size_t size) { return source.Get(name, bytes, size); });
    if (!value) return errno == ENODATA;  // gone from the target since it was listed
    const int savedErrno = errno;
    if (const auto present = ValueOf(replacement, name); present && *present == *value) return true;
    errno = savedErrno;
    return fsetxattr(replacement, name, value->data(), value->size(), 0) == 0;
}

bool NoAttributesKept(int error) { return error == ENOTSUP || error == ENOSYS; }

bool CopyFrom(const Source& source, int replacement) {
    const auto names = ReadSized([&](char* list, std::size_t size) { return source.List(list, size); });
    if (!names) return NoAttributesKept(errno);
    bool targetHasAccessAcl = false;
    // The list is a run of names, each ended by a zero byte.
    for (std::size_t start = 0; start < names->size();) {
        const char* name = names->data() + start;
        std::size_t length = 0;
        while (start + length < names->size() && name[length] != '\0') ++length;
        if (start + length == names->size()) break;  // a name without its end: not a name
        start += length + 1;
        if (length == 0) continue;
        if (std::string_view(name, length) == kAccessAcl) targetHasAccessAcl = true;
        if (!GiveAttribute(source, name, replacement)) return false;
    }
    if (!targetHasAccessAcl && fremovexattr(replacement, kAccessAcl) != 0 && errno != ENODATA &&
        !NoAttributesKept(errno)) {
        return false;
    }
    return true;
}

}  // namespace

bool CopyExtendedAttributes(const std::string& target, int replacement) {
    const int savedErrno = errno;
    Source source{open(target.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC), &target};
    bool copied = false;
    try {
        copied = CopyFrom(source, replacement);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    const int error = errno;
    if (source.descriptor >= 0) close(source.descriptor);
    errno = copied ? savedErrno : error;
    return copied;
}

#else

bool CopyExtendedAttributes(const std::string& target, int replacement) {
    (void)target;
    (void)replacement;
    return true;
}

#endif

}  // namespace corvane
