#pragma once

#include <string>

#include "bmp_headers.h"

// Both headers, one field a line ("bfType: 19778"), in file order, values in decimal.
std::string DescribeHeaders(const corvane::BmpFileHeader& fileHeader, const corvane::BmpInfoHeader& infoHeader);
