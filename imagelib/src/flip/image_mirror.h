#pragma once

#include <corvane/bmp_image.h>
#include <corvane/flip.h>

namespace corvane {

// Mirrors the picture in place. Only blue, green and red move; every position keeps its alpha.
void MirrorTopToBottom(BmpImage& image);
void MirrorLeftToRight(BmpImage& image);

// Mirrors the picture in `direction`: top to bottom, left to right, both (half a turn), or not at all.
void MirrorImage(BmpImage& image, FlipDirection direction);

}  // namespace corvane
