#pragma once

// Streams over bytes held in memory, so the image library's stream functions can be driven without
// touching the disk.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <corvane/bmp_image.h>

#include "file_handle.h"

namespace corvane {

// A read-only stream over `size` bytes at `data` (which must outlive it); null when none can be had.
FileHandle OpenMemoryForReading(const std::uint8_t* data, std::size_t size);

// Loads `image` from the bytes as from a file holding them; false when no stream could be opened.
bool LoadFromMemory(BmpImage& image, const std::uint8_t* data, std::size_t size);

// The file form of `image`, as Save would write it; empty when SaveToStream answers false.
std::vector<std::uint8_t> SaveToMemory(BmpImage& image);

}  // namespace corvane
