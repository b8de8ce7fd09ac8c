#pragma once

#include <corvane/file_check.h>
#include <cstdint>
#include <filesystem>
#include <optional>

// A file's headers read the way the library reads them: whether it can be opened at all, whether
// its headers are accepted, and whether it holds every row (then BMPFlip flips it a block of rows
// at a time, whatever its size).
struct InputHeaders {
    int openError = 0;                        // the system's error number when the file cannot be opened or read
    corvane::StoredLayout layout;             // what the headers say
    std::optional<std::uint64_t> fileLength;  // when the file is a regular one

    std::uint64_t Pixels() const {
        if (layout.width < 1 || layout.height < 1) return 0;
        return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
    }
};

InputHeaders ReadInputHeaders(const std::filesystem::path& path);
