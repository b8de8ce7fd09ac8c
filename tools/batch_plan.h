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
// own name. A file already in the folder is refused rather than replaced, and so is every later
// file that would write the same output as an earlier one.
std::vector<PlannedFlip> PlanBatch(const std::vector<std::string>& inputPaths, const std::string& outputFolder,
                                   int direction, const PixelAllowance& allowance);
