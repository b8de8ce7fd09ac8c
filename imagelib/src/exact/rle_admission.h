#pragma once

// What the exact flip makes of a run-length stream before it writes a byte: the stream read through
// once, checked and measured, by the flip and by whoever judges what the flip would do.

#include <cstdio>
#include <optional>

#include <corvane/exact_flip.h>

#include "rle_mirror.h"

namespace corvane {

// Reads the run-length stream of the file in `source` (a regular file or a stream read through
// seeks), whose `layout` the flip admitted, and plans its mirror in `direction` into `plan`. The
// layout learns the stream's length (pixelBytes) and the rows a broken-off stream misses
// (missingRows, at least 1); a stream the flip refuses ("run-length delta past the picture"), one
// that cannot be read, or no memory for the scan answers the failure.
std::optional<FlipResult> AdmitRleStream(std::FILE* source, ExactLayout& layout, FlipDirection direction,
                                         RleMirrorPlan& plan);

}  // namespace corvane
