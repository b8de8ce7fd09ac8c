#pragma once

#include <optional>
#include <string>

#include "CorvaneBMPFlip.h"

namespace corvane {

// A wide path turned into the narrow form the file layer opens: UTF-8 on POSIX, the ANSI code page
// on Windows. Absent (nullopt) for a null path; an empty string when the conversion fails (an
// unpaired surrogate, or on Windows a character the ANSI code page has no byte for), which names no
// file.
std::optional<std::string> ConvertPath(const BMPFlipChar* widePath) noexcept;

// The path as the image library takes it: null for an absent path.
inline const char* NarrowPathOrNull(const std::optional<std::string>& path) { return path ? path->c_str() : nullptr; }

}  // namespace corvane
