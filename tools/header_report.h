#pragma once

#include <string>

#include "bmp_headers.h"

// Both headers, one field a line ("bfType: 19778"), in file order, values in decimal. Only the
// info header fields within the size the header gives itself are shown; the 12-byte header of OS/2
// 1.x files is shown with its own 16-bit fields (bcWidth, bcHeight, bcPlanes, bcBitCount).
std::string DescribeHeaders(const corvane::BmpFileHeader& fileHeader, const corvane::BmpInfoHeader& infoHeader);
