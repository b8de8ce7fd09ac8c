#pragma once

#include <cstddef>
#include <optional>

#include <corvane/flip.h>

namespace corvane {

// A C caller's direction (CORVANE_TOP_TO_BOTTOM, CORVANE_LEFT_TO_RIGHT, CORVANE_BOTH_WAYS) as the
// library's; none for any other value.
std::optional<FlipDirection> DirectionOfCNumber(int direction) noexcept;

// Why `direction` was refused, written into `text` (null-terminated within `size` bytes) without
// allocating: "direction 7 is none of 0 (top to bottom), 1 (left to right), 2 (both ways)".
void DescribeUnknownCDirection(int direction, char* text, std::size_t size) noexcept;

}  // namespace corvane
