#pragma once

#include <cstdio>

namespace corvane {

// Loads the open input file into the pixel grid, mirrors it and saves it to `outputPath` (null
// when the path could not be converted). Answers the BMPFlip result code.
int FlipThroughGrid(std::FILE* input, const char* outputPath, int direction);

}  // namespace corvane
