#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// One stored row of `rowBytes` bytes with `width` pixels of `bitDepth` bits (1, 2, 4, 8, 16, 24, 32
// or 64) mirrored from `source` into `target`: whole pixels move, all their bits with them; the bits
// after the last pixel and the padding after them stay where they are. The two never overlap.
void MirrorStoredRow(const std::uint8_t* source, std::uint8_t* target, std::size_t width, int bitDepth,
                     std::size_t rowBytes);

}  // namespace corvane
