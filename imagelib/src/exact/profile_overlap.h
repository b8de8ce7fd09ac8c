#pragma once

#include <cstdint>
#include <string>

#include <corvane/exact_flip.h>

namespace corvane {

// Why a colour profile that shares bytes with the pixels (`pixelBytes` from the layout's pixel
// offset: the rows, or the run-length stream) refuses the file: mirrored with them, it would no
// longer be the profile. Empty when the file has no profile or it lies apart from the pixels.
std::string ProfileOverlapRefusal(const ExactLayout& layout, std::uint64_t pixelBytes);

}  // namespace corvane
