#pragma once

#include <corvane/flip.h>

#include "file_handle.h"
#include "file_head.h"
#include "input_watch.h"
#include "output_target.h"
#include "way_outcome.h"

namespace corvane {

// Loads the rest of the open input, whose accepted `headers` were read and which stands right after
// its 54 header bytes, into the pixel grid; once `watch` finds the input unchanged (else
// InputChanged, nothing written), closes it, mirrors the picture and saves it to `output`. The
// input is closed before the output replaces it, which Windows requires when both are the same file.
WayOutcome FlipThroughGrid(FileHandle& input, const StoredHeaders& headers, const OutputTarget& output,
                           FlipDirection direction, const InputWatch& watch = {});

}  // namespace corvane
