#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <corvane/exact_flip.h>

namespace corvane {

// Where the fields of a 124-byte header's colour profile stand in the file.
inline constexpr std::size_t kProfileOffsetField = 14 + 112;
inline constexpr std::size_t kProfileSizeField = 14 + 116;
// Where bfSize and biSizeImage stand.
inline constexpr std::size_t kFileSizeField = 2;
inline constexpr std::size_t kImageSizeField = 14 + 20;

// The layout the first `count` bytes of a file of `fileLength` bytes give (`count` is the smaller of
// kExactHeadBytes and the file's length), with the refusal when the exact flip cannot take it.
ExactLayout DescribeExactHead(const std::uint8_t* bytes, std::size_t count, std::uint64_t fileLength);

// The layout of the open file, read from its start; for a stream that is not a regular file, a
// refusal; for a failed read, the system's error.
ExactLayout ReadExactLayoutOf(std::FILE* file);

// The layout of a stream that holds a file of `fileLength` bytes from its start and can be read from
// any place (a regular file, a memory stream); for a failed or short read, the system's error.
ExactLayout ReadExactLayoutAt(std::FILE* file, std::uint64_t fileLength);

}  // namespace corvane
