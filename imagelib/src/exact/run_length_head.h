#pragma once

#include <cstddef>
#include <cstdint>

#include <corvane/exact_flip.h>

namespace corvane {

// The lengths a run-length file's head gives, once its stream of `inputStreamBytes` became one of
// `outputStreamBytes`: bfSize the new file's `outputLength`, biSizeImage the new stream's, and the
// offset of a colour profile that followed the stream moved as far as the stream's end moved. The
// head's first `count` bytes are changed where they hold those fields.
void SetRunLengthLengths(std::uint8_t* head, std::size_t count, const ExactLayout& layout,
                         std::uint64_t inputStreamBytes, std::uint64_t outputStreamBytes, std::uint64_t outputLength);

}  // namespace corvane
