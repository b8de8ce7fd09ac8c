#pragma once

#include <cstdio>

#include "flip_progress.h"

namespace corvane {

// Loads the open input file into the pixel grid, mirrors it and saves it to `outputPath` (null
// when the path could not be converted). Answers the BMPFlip result code; `progress`, when given,
// learns when the input was read.
int FlipThroughGrid(std::FILE* input, const char* outputPath, int direction, FlipProgress* progress = nullptr);

}  // namespace corvane
