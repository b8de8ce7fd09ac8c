#pragma once

#include <corvane/pixel.h>

namespace testing_support {

// White as a loaded picture holds it (no alpha).
inline constexpr corvane::Pixel kWhite{255, 255, 255, 0};

}  // namespace testing_support
