#include "whole_picture_flip.h"

#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if !defined(_WIN32)
// Whether the caller may not put a new file in the folder of `file` and rename it over `file`.
bool FolderRefusesReplacement(const std::filesystem::path& file, const struct stat& fileStatus) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (access(folder.c_str(), W_OK | X_OK) != 0) return true;
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0) return true;
    if ((folderStatus.st_mode & S_ISVTX) == 0) return false;
    const uid_t caller = geteuid();
    return caller != 0 && caller != fileStatus.st_uid && caller != folderStatus.st_uid;
}
#endif

}  // namespace

bool FlipHoldsPictureWhole(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::error_code error;
    if (!std::filesystem::equivalent(input, output, error) || error) return false;
    // Links are followed: the folder that matters is the one the file is in.
    const std::filesystem::path file = std::filesystem::canonical(output, error);
    if (error) return false;
#if defined(_WIN32)
    return false;
#else
    struct stat fileStatus {};
    if (stat(file.c_str(), &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode)) return false;
    return FolderRefusesReplacement(file, fileStatus);
#endif
}
