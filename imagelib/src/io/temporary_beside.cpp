/*
 * Makes the scratch file a new picture is written into before it takes the target's name, always
 * in the target's folder. On Linux it first asks for an unnamed O_TMPFILE file, reachable through
 * /proc/self/fd/N. When the file system refuses that, it falls back to exclusive creation under a
 * random hidden name. NameTemporary and PlaceWithoutReplacing later give an unnamed file a name by
 * linking that /proc entry. An empty path field marks the unnamed kind.
 */
#include "temporary_beside.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "replacement_target.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/random.h>
#endif

namespace corvane {

namespace {

// Random names collide only by chance, so leftovers of any number cannot exhaust the attempts.
constexpr int kTemporaryNameAttempts = 100;

// The mode asked of the create; the umask and a default ACL of the folder narrow it as for any file.
unsigned CreateMode(TemporaryAccess temporaryAccess) {
    return temporaryAccess == TemporaryAccess::OwnerOnly ? 0600 : 0666;
}

// Reached when getrandom is absent or fails. It mixes a process-wide counter, the steady clock and
// random_device; a random_device failure is swallowed so that a name can still be made.
std::uint64_t FallbackRandomBits() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = counter.fetch_add(0x9E3779B97F4A7C15u, std::memory_order_relaxed);
    bits ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        bits ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {}
    return bits;
}

std::uint64_t RandomBits() {
#if defined(__linux__)
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
#endif
    return FallbackRandomBits();
}

std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit backwards, low nibble first, so the result always has 16 digits
    // with leading zeros: 0xAB gives "00000000000000ab".
    for (std::size_t index = 16; index-- > 0; value >>= 4) text[index] = kDigits[value & 0xF];
    return text;
}

#if defined(__linux__)
std::string DescriptorLink(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

// -1 with errno set when the file system or the kernel takes no unnamed file; a file that could
// not later be given a name (no /proc) is not kept either.
int CreateUnnamed(const std::string& target, TemporaryAccess temporaryAccess) {
    const std::string folder = FolderPrefix(target);
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, CreateMode(temporaryAccess));
    if (descriptor < 0) return -1;
    // A descriptor whose /proc link is absent could never be linked to a name. It is therefore
    // closed and reported as EOPNOTSUPP, which sends the caller on to a named file.
    if (access(DescriptorLink(descriptor).c_str(), F_OK) != 0) {
        close(descriptor);
        errno = EOPNOTSUPP;
        return -1;
    }
    return descriptor;
}

bool RefusesUnnamed(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }
#endif

TemporaryBeside CreateNamed(const std::string& target, TemporaryAccess temporaryAccess) {
    TemporaryBeside temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string candidate = RandomTemporaryName(target);
        temporary.descriptor = CreateExclusive(candidate, CreateMode(temporaryAccess));
        if (temporary.descriptor >= 0) {
            temporary.path = std::move(candidate);
            return temporary;
        }
        // Only a name clash earns another random name. Any other error ends the attempts and
        // leaves errno for folderRefused.
        if (errno != EEXIST) break;
    }
    temporary.folderRefused = errno == EACCES || errno == EPERM;
    return temporary;
}

}  // namespace

bool PlaceWithoutReplacing(TemporaryBeside& temporary, const std::string& target) {
    if (!temporary.path.empty()) {
        if (!MoveWithoutReplacing(temporary.path, target)) return false;
        temporary.path.clear();
        return true;
    }
#if defined(__linux__)
    // AT_SYMLINK_FOLLOW links the file the /proc entry points to rather than the entry itself.
    // linkat fails with EEXIST instead of replacing an existing name.
    return linkat(AT_FDCWD, DescriptorLink(temporary.descriptor).c_str(), AT_FDCWD, target.c_str(),
                  AT_SYMLINK_FOLLOW) == 0;
#else
    errno = ENOTSUP;
    return false;
#endif
}

std::string RandomTemporaryName(const std::string& target) {
    return FolderPrefix(target) + ".bmpsave-" + Hex(RandomBits()) + ".tmp";
}

TemporaryBeside CreateTemporaryBeside(const std::string& target, TemporaryAccess temporaryAccess) {
#if defined(__linux__)
    TemporaryBeside unnamed;
    unnamed.descriptor = CreateUnnamed(target, temporaryAccess);
    if (unnamed.descriptor >= 0) return unnamed;
    // Any other error is taken as the folder's own answer, so no named file is tried.
    if (!RefusesUnnamed(errno)) {
        unnamed.folderRefused = errno == EACCES || errno == EPERM;
        return unnamed;
    }
#endif
    return CreateNamed(target, temporaryAccess);
}

bool NameTemporary(TemporaryBeside& temporary, const std::string& target) {
    if (!temporary.path.empty()) return true;
#if defined(__linux__)
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::string candidate = RandomTemporaryName(target);
        if (linkat(AT_FDCWD, DescriptorLink(temporary.descriptor).c_str(), AT_FDCWD, candidate.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
            temporary.path = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) return false;
    }
#else
    (void)target;
#endif
    return false;
}

}  // namespace corvane
