#pragma once

// The sizes of the buffers the library moves bytes through, each named once.

#include <cstddef>
#include <cstdint>

namespace corvane {

// Stored rows that Load and Save move between the file and the grid at once.
inline constexpr std::size_t kLoadSaveBlockBytes = std::size_t{1} << 20;

// The bytes of stored rows the flip that works on stored rows holds in one buffer: as many whole
// rows as fit, or a piece of a row longer than that. That flip holds three such buffers at most.
inline constexpr std::uint64_t kStoredFlipBlockBytes = std::uint64_t{1} << 18;

// A stream buffer large enough that row-sized reads and writes do not each reach the system.
inline constexpr std::size_t kStreamBufferBytes = std::size_t{1} << 18;

}  // namespace corvane
