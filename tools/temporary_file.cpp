#include "temporary_file.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <random>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "process_id.h"

namespace {

constexpr int kNameAttempts = 100;

std::atomic<unsigned> fileCounter{0};

// Creates the file only when nothing of that name exists, readable by its owner alone.
bool CreateExclusive(const std::filesystem::path& path) {
#if defined(_WIN32)
    const int descriptor = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return descriptor >= 0 && _close(descriptor) == 0;
#else
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return descriptor >= 0 && close(descriptor) == 0;
#endif
}

std::filesystem::path CandidateName(const std::filesystem::path& folder, unsigned randomPart) {
    return folder / ("bmpflip-" + std::to_string(corvane::CurrentProcessId()) + "-" +
                     std::to_string(fileCounter.fetch_add(1)) + "-" + std::to_string(randomPart) + ".bmp");
}

}  // namespace

std::optional<TemporaryFile> TemporaryFile::Create() {
    try {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) return std::nullopt;
        std::random_device random;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::filesystem::path candidate = CandidateName(folder, random());
            if (CreateExclusive(candidate)) return TemporaryFile(std::move(candidate));
            if (errno != EEXIST) return std::nullopt;
        }
    } catch (const std::exception&) {}
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path = std::move(other.path);
        other.path.clear();
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Remove() noexcept {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
