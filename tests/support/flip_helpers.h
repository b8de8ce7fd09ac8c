#pragma once

#include <string>

#include "CorvaneBMPFlip.h"

namespace testing_support {

// BMPFlip with UTF-8 paths (converted to UTF-16 code units).
int FlipPaths(const std::string& input, const std::string& output, int direction);

// UTF-8 text as UTF-16; text that is not UTF-8 fails the running test and gives an empty string.
std::u16string ToUtf16(const std::string& utf8);

}  // namespace testing_support
