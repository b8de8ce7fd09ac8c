#pragma once

#include <string>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "temp_dir.h"

namespace testing_support {

// Writes `bytes` to a file in `folder` and loads it into `image`.
inline bool LoadBytes(corvane::BmpImage& image, const TempDir& folder, const Bytes& bytes) {
    const std::string path = folder.File("input.bmp");
    WriteFileBytes(path, bytes);
    return image.Load(path.c_str());
}

// Saves `image` into `folder` and answers the file's bytes.
inline Bytes SaveToBytes(corvane::BmpImage& image, const TempDir& folder) {
    const std::string path = folder.File("saved.bmp");
    if (!image.Save(path.c_str())) return {};
    return ReadFileBytes(path);
}

// The image is in the state a failed load leaves: 1 by 1 white at depth 1 with the standard table.
inline bool IsFallbackState(const corvane::BmpImage& image) {
    const corvane::Pixel white{255, 255, 255, 0};
    return image.Width() == 1 && image.Height() == 1 && image.BitDepth() == 1 && image.GetPixel(0, 0) == white &&
           image.GetColor(0) == corvane::Pixel{0, 0, 0, 0} && image.GetColor(1) == white;
}

}  // namespace testing_support
