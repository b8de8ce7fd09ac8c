#pragma once

#include <functional>

#include <corvane/flip.h>

#include "output_target.h"

namespace corvane {

// A flip into the target it is given.
using TargetedFlip = std::function<FlipResult(const OutputTarget&)>;

// Flips into the caller's open `descriptor` (standard output, say). A pipe, a FIFO or a character device is
// written directly, at its position, as a plain write would. Anything else (a regular file, a
// socket; every descriptor on Windows) gets the mirror only whole: it is held in a scratch file in
// the system's temporary folder, then written at the descriptor's position (its end where it
// appends) after a check that the process's file-size limit allows all of it, a regular file with
// SIGINT, SIGTERM and SIGHUP waiting meanwhile, so that no part of a mirror is ever appended. A
// failure of the scratch file is told by FlipResult::temporaryFileFailed; a read of the input that
// failed while the mirror was held is the input's refusal, nothing having reached the descriptor.
// options.placedCount counts the output once it was written whole.
FlipResult FlipIntoDescriptor(int descriptor, const FlipOptions& options, const TargetedFlip& flip);

}  // namespace corvane
