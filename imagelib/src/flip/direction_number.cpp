/*
 * Turns a number into a flip direction: 0 top to bottom, 1 left to right, anything else
 * unmirrored.
 */
#include <corvane/flip.h>

namespace corvane {

FlipDirection DirectionOfNumber(int direction) noexcept {
    if (direction == 0) return FlipDirection::TopToBottom;
    if (direction == 1) return FlipDirection::LeftToRight;
    return FlipDirection::Unmirrored;
}

}  // namespace corvane
