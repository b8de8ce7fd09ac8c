/*
 * Finds the words placed after a failure's message: the system's text for an error number, why a
 * layout's mirror cannot fit in a BMP file, why an input could not be read, and why an output
 * cannot be written. Write reasons are tried in order: output is a folder, folder missing, folder
 * not a folder, then on POSIX systems permission and free space. The first that applies is
 * returned, and an empty string means no reason was found.
 */
#include "failure_reason.h"

#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include "bmp_layout.h"
#include "checked_math.h"

#if !defined(_WIN32)
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// The size of the file BMPFlip writes for a picture of this layout: headers, the depth's whole
// colour table or masks, and the rows. None beyond 64 bits.
std::optional<std::uint64_t> WrittenFileBytes(const corvane::StoredLayout& layout) {
    // Rows times row bytes; a product beyond 64 bits gives no size, which OversizeReason reports
    // as more than 2^64 bytes.
    const auto pixelBytes = corvane::CheckedMultiply(layout.rowBytes, static_cast<std::uint64_t>(layout.height));
    if (!pixelBytes) return std::nullopt;
    return corvane::CheckedAdd(corvane::kHeadersBytes + corvane::WrittenTableBytes(layout.bitDepth), *pixelBytes);
}

std::string SystemText(int errorNumber) { return std::generic_category().message(errorNumber); }

#if !defined(_WIN32)
// The system's text when the caller may not write `path`; empty when it may.
std::string AccessRefusal(const std::filesystem::path& path, int mode) {
    return access(path.c_str(), mode) == 0 ? std::string() : SystemText(errno);
}

bool LacksSpace(const std::filesystem::path& folder, std::uint64_t bytesNeeded) {
    struct statvfs space {};
    if (statvfs(folder.c_str(), &space) != 0) return false;
    // Only blocks available to an unprivileged process count, f_bavail blocks of f_frsize bytes:
    // 1000 × 4096 = 4096000 bytes, short for a 5000000-byte mirror. A folder statvfs cannot
    // examine is taken as having room.
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize < bytesNeeded;
}
#endif

}  // namespace

std::string SystemReason(int errorNumber) { return SystemText(errorNumber); }

std::string OversizeReason(const corvane::StoredLayout& layout) {
    // A layout the library does not accept gets no size reason; ReadFailureReason describes its
    // refusal instead.
    if (!layout.Accepted()) return "";
    const auto written = WrittenFileBytes(layout);
    // The limit is the largest 32-bit value, so a mirror of exactly 4294967295 bytes still fits
    // and gets no reason.
    if (written && *written <= std::numeric_limits<std::uint32_t>::max()) return "";
    const std::string size = written ? std::to_string(*written) + " bytes" : "more than 2^64 bytes";
    return "the mirror would take " + size + ", and a BMP file holds at most 4 GiB";
}

std::string ReadFailureReason(const InputHeaders& headers) {
    if (headers.openError != 0) return SystemText(headers.openError);
    const corvane::StoredLayout& layout = headers.layout;
    // Headers the library accepts leave only the pixel grid it could not allocate.
    if (layout.Accepted()) {
        return "not enough memory for " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
               " pixels";
    }
    return corvane::DescribeRefusal(layout);
}

std::string WriteFailureReason(const std::filesystem::path& output, std::uint64_t bytesNeeded) {
    std::error_code error;
    if (std::filesystem::is_directory(output, error)) return SystemText(EISDIR);
    // A bare name such as "a.bmp" has no parent, so its folder is the current directory.
    const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
    const auto folderStatus = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(folderStatus)) return SystemText(ENOENT);
    if (!std::filesystem::is_directory(folderStatus)) return SystemText(ENOTDIR);
#if defined(_WIN32)
    (void)bytesNeeded;
    return "";
#else
    const bool exists = std::filesystem::exists(output, error);
    // An existing output must itself be writable; a new one needs write and search permission on
    // its folder to be created there.
    std::string refusal = exists ? AccessRefusal(output, W_OK) : AccessRefusal(folder, W_OK | X_OK);
    if (!refusal.empty()) return refusal;
    return LacksSpace(folder, bytesNeeded) ? SystemText(ENOSPC) : "";
#endif
}
