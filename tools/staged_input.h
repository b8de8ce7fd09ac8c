#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "failure_message.h"
#include "pixel_allowance.h"
#include "temporary_file.h"

// A stream's picture (standard input, a pipe, a FIFO, a device) copied into a temporary file that
// BMPFlip can read as often as it needs.
struct StagedInput {
    std::optional<TemporaryFile> copy;   // set when the picture was copied
    std::optional<FlipFailure> failure;  // set when it was refused or could not be copied
    std::uint64_t bytesRead = 0;
};

// Names as the messages show them.
struct StagedNames {
    std::string input;
    std::string output;
};

// Reads the headers first and refuses at once, before anything is copied, what they refuse, what
// the pixel limit refuses and a picture whose mirror would not fit a BMP file; then copies no more
// than the headers say the picture takes, so an endless stream is never read to its end and what
// follows the picture stays unread. A stream that ends early is copied as it is. `source` must not
// have been read yet: it is made unbuffered, so that no byte beyond the picture is taken from it.
StagedInput StagePicture(std::FILE* source, const PixelAllowance& allowance, const StagedNames& names);
