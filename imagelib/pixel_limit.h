#pragma once

#include <cstdint>

namespace corvane {

// The most pixels one image grid may hold, library-wide; 0 (the default) means no limit.
// SetSize refuses a larger grid, so Load refuses a file that claims one.
void SetPixelLimit(std::uint64_t maximumPixels);
std::uint64_t PixelLimit();
bool WithinPixelLimit(std::uint64_t pixelCount);

}  // namespace corvane
