#pragma once

#include <corvane/flip.h>

#include "flip_input.h"
#include "output_target.h"

namespace corvane {

// FlipFile and FlipFileExactly of `input` into `target`, which may be a descriptor as well as a path.
FlipResult FlipInto(FlipInput input, const OutputTarget& target, FlipDirection direction,
                    const FlipOptions& options) noexcept;
FlipResult FlipExactlyInto(FlipInput input, const OutputTarget& target, FlipDirection direction,
                           const FlipOptions& options) noexcept;

}  // namespace corvane
