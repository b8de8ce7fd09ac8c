#pragma once

#include <optional>
#include <string>
#include <vector>

#include "failure_message.h"
#include "single_flip.h"

// One FILE of a batch: what to flip, or why it is refused without being read.
struct PlannedFlip {
    FlipRequest request;
    std::optional<FlipFailure> refusal;
};

// Each input replaced by its mirror (`outputFolder` empty) or mirrored into `outputFolder` under its
// own name, with the other `settings` of a flip. A file already in the folder is refused rather than
// replaced, and so is every later file that would write the same output as an earlier one: the same
// file named again, or another file of the same name.
std::vector<PlannedFlip> PlanBatch(const std::vector<std::string>& inputPaths, const std::string& outputFolder,
                                   const FlipRequest& settings);
