#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "file_handle.h"
#include "file_replacement.h"
#include "input_watch.h"
#include "output_target.h"
#include "staged_input.h"
#include "way_outcome.h"

namespace corvane {

// Where a flip's output rows come from, and why the output could not be begun.
struct OutputPlan {
    StagedInput staged;                             // the input's copy, when the output is the input written in place
    WayOutcome failure = WayOutcome::OutputFailed;  // why there is no replacement
    int copyError = 0;                              // Declined: why no copy of the input was made
};

// The replacement a flip that reads its input while it writes its output writes through. A regular
// output is written in place only when it is not the input, or from a copy of the input: an output
// that is the input itself and could only be written in place is first copied whole to a scratch
// file (plan.staged), which the rows are then to be read from. Its rows were all read then: a change
// of the input since it was opened is found at once, before the input's first byte is overwritten.
// None, with plan.failure, when the output cannot be begun or no copy can be made (Declined).
std::optional<FileReplacement> BeginOutput(std::FILE* input, std::uint64_t fileLength, const OutputTarget& output,
                                           const InputWatch& watch, OutputPlan& plan);

// Ends the flip once the rows were written, or failed. A file cut short under the flip fails its
// reads: that is told as the change it is. A file flipped onto itself that fails midway, up to its
// last write, gets its own bytes back from its copy. Any other output is committed once the input
// is found unchanged (a staged input was checked when it was copied; it has been overwritten since),
// after the input was closed.
WayOutcome Settle(WayOutcome written, FileHandle& inputFile, FileReplacement& replacement, const OutputPlan& plan,
                  std::uint64_t fileLength, const InputWatch& watch);

}  // namespace corvane
