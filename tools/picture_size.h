#pragma once

#include <cstdint>
#include <optional>

// The width and height a BMP file's headers claim.
struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    std::uint64_t Pixels() const { return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height); }
};

// Reads the headers of the file at `path` without its pixels. None when the file cannot be opened,
// is not a BMP file, ends inside its headers, or claims a side below 1: the loader refuses such a
// file before it sizes a grid.
std::optional<PictureSize> ReadPictureSize(const char* path);
