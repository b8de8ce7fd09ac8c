#include "temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.h"
#endif

#include "messages.h"

namespace {

// Random names do not repeat, so a few tries step over any number of files left by others.
constexpr int kNameAttempts = 100;

// 64 random bits in hexadecimal: a name nobody can guess and place beforehand.
std::string RandomName(std::random_device& random) {
    const unsigned long long high = random();
    const unsigned long long low = random();
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", ((high & 0xffffffffULL) << 32) | (low & 0xffffffffULL));
    return std::string("bmpflip-") + digits + ".bmp";
}

#if !defined(_WIN32)

// Creates a file that did not exist under `path`, readable and writable by its owner alone, and
// removes the name again: the file is the descriptor's alone. -1 with errno set when it cannot.
int CreateAndForgetName(const std::filesystem::path& path) {
    const int created = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (created < 0) return -1;
    // Should another user have renamed or replaced the name meanwhile, this removes theirs, and the
    // file stays the descriptor's all the same.
    unlink(path.c_str());
    return created;
}

// A file without a name in `folder`, or -1 with errno set: unnamed from the start where the file
// system allows it, else named for the moment between creating it and removing its name, a moment
// in which no signal ends the process.
int CreateNameless(const std::filesystem::path& folder) {
#if defined(__linux__) && defined(O_TMPFILE)
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
#endif
    std::random_device random;
    const WritingFile noEndingMeanwhile;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const int created = CreateAndForgetName(folder / RandomName(random));
        if (created >= 0 || errno != EEXIST) return created;
    }
    errno = EEXIST;
    return -1;
}

bool SameFile(int descriptor, const std::string& path) {
    struct stat held {};
    struct stat reached {};
    const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) return false;
    const bool same = fstat(descriptor, &held) == 0 && fstat(opened, &reached) == 0 && held.st_dev == reached.st_dev &&
                      held.st_ino == reached.st_ino;
    close(opened);
    return same;
}

// The path that opens what `descriptor` holds: /proc/self/fd/N on Linux, /dev/fd/N elsewhere.
std::optional<std::string> DescriptorPath(int descriptor) {
    for (const char* folder : {"/proc/self/fd/", "/dev/fd/"}) {
        std::string path = folder + std::to_string(descriptor);
        if (SameFile(descriptor, path)) return path;
    }
    return std::nullopt;
}

#endif

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create(std::string& whyNot) {
    try {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) {
            whyNot = SystemReason(error.value());
            return std::nullopt;
        }
#if defined(_WIN32)
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::filesystem::path candidate = folder / RandomName(random);
            const int created =
                _wopen(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
            if (created >= 0) {
                _close(created);
                return TemporaryFile(std::move(candidate), -1);
            }
            if (errno != EEXIST) break;
        }
        whyNot = SystemReason(errno);
        return std::nullopt;
#else
        const int created = CreateNameless(folder);
        if (created < 0) {
            whyNot = SystemReason(errno);
            return std::nullopt;
        }
        std::optional<std::string> reachedAt = DescriptorPath(created);
        if (!reachedAt) {
            close(created);
            whyNot = "neither /proc/self/fd nor /dev/fd reaches it by its descriptor";
            return std::nullopt;
        }
        return TemporaryFile(std::move(*reachedAt), created);
#endif
    } catch (const std::exception&) {
        whyNot = SystemReason(ENOMEM);
    }
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path(std::move(other.path)), descriptor(other.descriptor) {
    other.path.clear();
    other.descriptor = -1;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path = std::move(other.path);
        descriptor = other.descriptor;
        other.path.clear();
        other.descriptor = -1;
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { Remove(); }

FileHandle TemporaryFile::Stream(const char* mode) const {
#if defined(_WIN32)
    return OpenFile(path, mode);
#else
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return FileHandle();
    std::FILE* stream = lseek(copy, 0, SEEK_SET) == 0 ? fdopen(copy, mode) : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        close(copy);
        errno = error;
    }
    return FileHandle(stream);
#endif
}

void TemporaryFile::Remove() noexcept {
    if (path.empty()) return;
#if defined(_WIN32)
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
#else
    close(descriptor);  // the file goes with its last descriptor
    descriptor = -1;
#endif
    path.clear();
}
