#pragma once

#include <cstdio>

namespace corvane {

// Whether `path` may name the file open as `file`: the same file under another name too. Where that
// cannot be told (no status of either, or a system without file identities to compare), it may.
bool MayBeTheSameFile(std::FILE* file, const char* path);

}  // namespace corvane
