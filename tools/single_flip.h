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
    bool refuseCutShort = false;  // --strict: a file missing rows is refused, not filled in
};

struct FlipOutcome {
    std::optional<FlipFailure> failure;  // none when the mirror was written
    std::uint64_t inputBytes = 0;        // what the input held, as far as it was read
    std::string warning;                 // a line for standard error about a mirror that was written
};

// Flips one file through BMPFlip, refusing pictures beyond the pixel limit (and, when asked, files
// cut short) first. Prints nothing.
// Several threads may flip different files at once.
FlipOutcome FlipOneFile(const FlipRequest& request);
