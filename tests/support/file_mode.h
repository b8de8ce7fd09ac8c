#pragma once

#include <sys/stat.h>

#include <string>

namespace testing_support {

// The permission bits of the file at `path`, or 0 when it cannot be looked at.
inline mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace testing_support
