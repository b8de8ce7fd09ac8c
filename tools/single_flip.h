#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "failure_message.h"
#include "pixel_allowance.h"

// As INPUT, standard input; as OUTPUT, standard output.
inline constexpr const char* kStandardStreamPath = "-";

struct FlipRequest {
    std::string inputPath;   // UTF-8
    std::string outputPath;  // UTF-8
    int direction = 0;
    PixelAllowance allowance;
};

struct FlipOutcome {
    std::optional<FlipFailure> failure;  // none when the mirror was written
    std::uint64_t inputBytes = 0;        // what the input held, as far as it was read
};

// Flips one file through BMPFlip, refusing pictures beyond the pixel limit first. Prints nothing.
// Several threads may flip different files at once.
FlipOutcome FlipOneFile(const FlipRequest& request);
