#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "file_handle.h"

// A path given in UTF-8 (as bmpflip takes its arguments), as the host names it.
std::filesystem::path PathFromUtf8(std::string_view text);

// The path as BMPFlip takes it; none when it cannot be written in UTF-16.
std::optional<std::u16string> PathForFlip(const std::filesystem::path& path);

// The path as the C library's fopen takes it; none when the host's narrow encoding cannot name it.
std::optional<std::string> NarrowPath(const std::filesystem::path& path);

// Opens the file at `path` with an fopen mode ("rb", "wb"), wide-character paths included.
corvane::FileHandle OpenFile(const std::filesystem::path& path, const char* mode);
