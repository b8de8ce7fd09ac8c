/*
 * Overflow-checked 64-bit multiply and add that return none instead of wrapping, and tests of
 * whether a 64-bit value fits int32, uint32 or size_t.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace corvane {

// Size arithmetic for grids, rows and files: 64-bit, refusing instead of wrapping.
inline std::optional<std::uint64_t> CheckedMultiply(std::uint64_t a, std::uint64_t b) {
    // A zero factor never overflows and skips the division; otherwise, a product overflows exactly
    // when b exceeds max / a, so a = 2 with b = 2^63 is refused.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::nullopt;
    return a * b;
}

inline std::optional<std::uint64_t> CheckedAdd(std::uint64_t a, std::uint64_t b) {
    // The sum fits exactly when b is at most max − a.
    if (b > std::numeric_limits<std::uint64_t>::max() - a) return std::nullopt;
    return a + b;
}

inline bool FitsInt32(std::uint64_t value) {
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}

inline bool FitsUint32(std::uint64_t value) { return value <= std::numeric_limits<std::uint32_t>::max(); }

inline bool FitsSizeT(std::uint64_t value) { return value <= std::numeric_limits<std::size_t>::max(); }

}  // namespace corvane
