#pragma once

// The exact flip's layout in the words every flip's result uses, and its refusals.

#include <cstdint>
#include <string>

#include <corvane/exact_flip.h>

namespace corvane {

// The rows the pixel array holds, whichever way they are stored.
std::uint64_t StoredRows(const ExactLayout& layout);

StoredLayout ResultLayout(const ExactLayout& exact);

// The input refused for `reason`, with the layout as far as it was read.
FlipResult RefusedExactly(const ExactLayout& layout, LayoutRefusal refusal, std::string reason);

}  // namespace corvane
