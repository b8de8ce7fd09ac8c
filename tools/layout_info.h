#pragma once

#include <string>

#include "file_info.h"

// The part of --info after the header fields: a file's layout as the exact flip reads it, one item
// a line ("compression: RLE8 (1)"), then whether the flip takes the file and whether --resave does,
// each with the library's reason when it does not.
std::string DescribeLayout(const FileInfo& info);

// Parts of the layout in the words both listings use.
std::string HeaderKind(const corvane::ExactLayout& layout);
std::string CompressionName(std::uint32_t compression);

// The resolution an info header of 32 bytes or more gives, and the colours used one of 36 or more
// gives; none for shorter headers.
std::optional<std::pair<std::int32_t, std::int32_t>> Resolution(const FileInfo& info);
std::optional<std::uint32_t> ColoursUsed(const FileInfo& info);
