#pragma once

#include <cstdint>

namespace corvane {

// The most pixels one image grid may hold, library-wide; 0 (the default) means no limit.
// SetSize refuses a larger grid, so Load refuses a file that claims one.
// Any thread may set or read the limit at any time.
void SetPixelLimit(std::uint64_t maximumPixels);
// The limit in force; 0 for none.
std::uint64_t PixelLimit();
// True when a grid of `pixelCount` pixels is allowed.
bool WithinPixelLimit(std::uint64_t pixelCount);

}  // namespace corvane
