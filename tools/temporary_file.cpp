#include "temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "interrupt_cleanup.h"

namespace {

// Random names do not repeat, so a few tries step over any number of files left by others.
constexpr int kNameAttempts = 100;

// Creates the file only when nothing of that name exists, readable by its owner alone; the system's
// error number, or 0.
int CreateExclusive(const std::filesystem::path& path) {
#if defined(_WIN32)
    const int created = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (created < 0) return errno;
    _close(created);
#else
    const int created = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0) return errno;
    close(created);
#endif
    return 0;
}

// 64 random bits in hexadecimal: a name nobody can guess and place beforehand.
std::string RandomName(std::random_device& random) {
    const unsigned long long high = random();
    const unsigned long long low = random();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", ((high & 0xffffffffULL) << 32) | (low & 0xffffffffULL));
    return std::string("bmpflip-") + digits + ".bmp";
}

#if defined(__linux__) && defined(O_TMPFILE)
// An unnamed file in `folder`, reached through /proc; none where the file system or a missing /proc
// does not allow it.
std::optional<std::pair<std::filesystem::path, int>> CreateUnnamed(const std::filesystem::path& folder) {
    const int created = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (created < 0) return std::nullopt;
    std::filesystem::path reachedAt = "/proc/self/fd/" + std::to_string(created);
    if (access(reachedAt.c_str(), R_OK | W_OK) != 0) {
        close(created);
        return std::nullopt;
    }
    return std::make_pair(std::move(reachedAt), created);
}
#endif

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(int& errorNumber, Naming naming) {
    try {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) {
            errorNumber = error.value();
            return std::nullopt;
        }
#if defined(__linux__) && defined(O_TMPFILE)
        if (naming == Naming::UnnamedWherePossible) {
            if (auto unnamed = CreateUnnamed(folder))
                return TemporaryFile(std::move(unnamed->first), unnamed->second, -1);
        }
#else
        (void)naming;
#endif
        std::random_device random;
        errorNumber = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && errorNumber == EEXIST; ++attempt) {
            std::filesystem::path candidate = folder / RandomName(random);
            // Listed before it exists, so that no moment passes in which a signal would leave it.
            const int slot = RegisterForRemovalOnSignal(candidate.string().c_str());
            errorNumber = CreateExclusive(candidate);
            if (errorNumber == 0) return TemporaryFile(std::move(candidate), -1, slot);
            ForgetRemovalOnSignal(slot);
        }
    } catch (const std::exception&) {
        errorNumber = ENOMEM;
    }
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path(std::move(other.path)), descriptor(other.descriptor), slot(other.slot) {
    other.path.clear();
    other.descriptor = -1;
    other.slot = -1;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path = std::move(other.path);
        descriptor = other.descriptor;
        slot = other.slot;
        other.path.clear();
        other.descriptor = -1;
        other.slot = -1;
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Remove() noexcept {
    if (path.empty()) return;
#if !defined(_WIN32)
    if (descriptor >= 0) {
        close(descriptor);  // an unnamed file goes with its last descriptor
        descriptor = -1;
        path.clear();
        return;
    }
#endif
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    ForgetRemovalOnSignal(slot);
    slot = -1;
    path.clear();
}
