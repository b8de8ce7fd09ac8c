#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace corvane {

// An array of `count` elements, or null when it cannot be had: too large for the address space
// or refused by the allocator. Never throws. Elements are left uninitialised unless `zeroed`.
template <typename T>
std::unique_ptr<T[]> TryAllocateArray(std::uint64_t count, bool zeroed = false) {
    constexpr auto kLargestBlock = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (count == 0 || count > kLargestBlock / sizeof(T)) return nullptr;
    const auto elements = static_cast<std::size_t>(count);
    return std::unique_ptr<T[]>(zeroed ? new (std::nothrow) T[elements]() : new (std::nothrow) T[elements]);
}

}  // namespace corvane
