#pragma once

#include <cstdint>

namespace corvane {

// The most pixels one image grid may hold, library-wide; 0 (the default) means no limit.
// SetSize refuses a larger grid, so Load refuses a file that claims one.
// Threads: the limit is one value for the whole process, and any thread may set or read it at any
// time. A check that runs while it changes uses either the old or the new value.
void SetPixelLimit(std::uint64_t maximumPixels);
// The limit in force; 0 for none.
std::uint64_t PixelLimit();
// True when a grid of `pixelCount` pixels is allowed.
bool WithinPixelLimit(std::uint64_t pixelCount);

}  // namespace corvane
