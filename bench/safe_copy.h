#pragma once

// The safe copy the flips are measured against: the file's bytes copied by the system into a fresh
// file beside the target, which is then renamed over it.

#include <string>

bool CopySafely(const std::string& input, const std::string& output);
