#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BatchRequest {
    std::vector<std::string> inputPaths;
    std::string outputFolder;  // empty: each input is replaced by its mirror
    int direction = 0;
    std::uint64_t maxPixels = 0;  // 0: no limit
    unsigned jobs = 1;            // files flipped at a time
};

// Flips every input, several at a time, reporting each failed file on standard error. Answers the
// exit status: 0 when every mirror was written, otherwise the highest status of a failed file.
int FlipBatch(const BatchRequest& request);
