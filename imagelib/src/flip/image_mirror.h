#pragma once

#include <corvane/bmp_image.h>

namespace corvane {

// Mirrors the picture in place. Only blue, green and red move; every position keeps its alpha.
void MirrorTopToBottom(BmpImage& image);
void MirrorLeftToRight(BmpImage& image);

}  // namespace corvane
