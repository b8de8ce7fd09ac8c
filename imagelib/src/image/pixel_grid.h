#pragma once

#include <corvane/bmp_image.h>

namespace corvane {

// Makes the top `rowCount` rows of every column white (none for a count of 0 or less).
void WhitenTopRows(BmpImage& image, int rowCount);

}  // namespace corvane
