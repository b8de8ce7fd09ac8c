#pragma once

#include <filesystem>

// Whether BMPFlip would hold the whole picture in memory: it does so only to flip a file onto
// itself where no temporary file can be made beside it (the folder is not writable by the caller,
// or is sticky and neither the file nor the folder is the caller's). Every other flip reads and
// writes a block of rows at a time.
bool FlipHoldsPictureWhole(const std::filesystem::path& input, const std::filesystem::path& output);
