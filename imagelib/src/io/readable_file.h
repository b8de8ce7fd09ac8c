#pragma once

#include "file_handle.h"

namespace corvane {

// Opens `path` for binary reading. Null for a null or empty path, for a file that cannot be opened,
// and for a stream that opens but cannot be read, such as a directory on POSIX systems.
FileHandle OpenReadableFile(const char* path);

}  // namespace corvane
