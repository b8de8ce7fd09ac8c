#pragma once

#include <cstdio>
#include <memory>

#include "host_path.h"

namespace corvane {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open stream, closed when the handle goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A null or empty path names no file: nothing is opened, created or replaced for it.
inline bool NamesNoFile(const char* path) { return path == nullptr || *path == '\0'; }

// The file at `path` opened for reading ("rb"); null for a path that names no file, with errno as
// the open left it.
inline FileHandle OpenForReading(const char* path) {
    return FileHandle(NamesNoFile(path) ? nullptr : OpenPath(path, "rb"));
}

}  // namespace corvane
