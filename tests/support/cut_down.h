#pragma once

#include "bmp_builder.h"

namespace testing_support {

// A small copy of an uncompressed BMP file: the same headers, colour table, masks and gap, with the
// picture cut to at most 3 rows and to a width of 4 plus the original width modulo 4 (so every row
// keeps its padding), each kept row being the start of a stored row. Files whose rows cannot be cut
// this way (compressed, or with a header shorter than 40 bytes) come back unchanged.
Bytes CutDownPicture(const Bytes& file);

}  // namespace testing_support
