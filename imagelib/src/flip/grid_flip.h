#pragma once

#include <cstdio>

#include "file_handle.h"
#include "flip_progress.h"

namespace corvane {

// Loads the open input file into the pixel grid, closes it, mirrors the picture and saves it to
// `outputPath` (null when the path could not be converted); the input is closed before the output
// replaces it, which Windows requires when both are the same file. Answers the BMPFlip result code;
// `progress`, when given, learns when the input was read.
int FlipThroughGrid(FileHandle& input, const char* outputPath, int direction, FlipProgress* progress = nullptr);

}  // namespace corvane
