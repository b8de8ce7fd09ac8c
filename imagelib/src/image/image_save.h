#pragma once

#include <functional>
#include <optional>

#include <corvane/bmp_image.h>

#include "file_replacement.h"

namespace corvane {

// Save to `path`, where a file found at that name is replaced or, with Existing::Keep, kept (false
// with errno EEXIST); BmpImage::Save replaces. `placedCount`: see FileReplacement::CountPlacementIn.
bool SaveImage(BmpImage& image, const char* path, FileReplacement::Existing existing,
               std::atomic<std::uint64_t>* placedCount = nullptr);

// Save through the replacement `begin` makes, called once the picture is known to fit a BMP file.
bool SaveImageThrough(BmpImage& image, const std::function<std::optional<FileReplacement>()>& begin);

}  // namespace corvane
