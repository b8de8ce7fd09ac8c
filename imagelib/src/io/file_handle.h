#pragma once

#include <cstdio>
#include <memory>

namespace corvane {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open stream, closed when the handle goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace corvane
