#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_allowance.h"

struct BatchRequest {
    std::vector<std::string> inputPaths;
    std::string outputFolder;  // empty: each input is replaced by its mirror
    int direction = 0;
    PixelAllowance allowance;
    bool refuseCutShort = false;  // --strict
    unsigned jobs = 1;            // files flipped at a time
};

// Flips every input, several at a time, reporting each failed file on standard error. Answers the
// exit status: 0 when every mirror was written, otherwise the highest status of a failed file.
int FlipBatch(const BatchRequest& request);
