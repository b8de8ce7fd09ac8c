/*
 * Translates the C API's direction numbers into FlipDirection, and words the refusal of any other
 * number into a caller's buffer without allocating.
 */
#include "c_direction.h"

#include <cstdio>

#include <corvane/flip_c.h>

namespace corvane {

std::optional<FlipDirection> DirectionOfCNumber(int direction) noexcept {
    switch (direction) {
        case CORVANE_TOP_TO_BOTTOM: return FlipDirection::TopToBottom;
        case CORVANE_LEFT_TO_RIGHT: return FlipDirection::LeftToRight;
        case CORVANE_BOTH_WAYS: return FlipDirection::Both;
        // Any other int, negative ones included, gives no direction.
        default: return std::nullopt;
    }
}

void DescribeUnknownCDirection(int direction, char* text, std::size_t size) noexcept {
    std::snprintf(text, size, "direction %d is none of %d (top to bottom), %d (left to right), %d (both ways)",
                  direction, CORVANE_TOP_TO_BOTTOM, CORVANE_LEFT_TO_RIGHT, CORVANE_BOTH_WAYS);
}

}  // namespace corvane
