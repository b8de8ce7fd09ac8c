#pragma once

// Mirrors a BMP file into another (or onto itself), straight from its stored rows a block at a time
// where the input is a regular file, else through the pixel grid; both ways write the same bytes.

#include <string>

namespace corvane {

enum class FlipDirection {
    TopToBottom,
    LeftToRight,
    Unmirrored,  // writes the picture as the library saves it, unmirrored
};

enum class FlipOutcome {
    Flipped,       // the input was read and the mirrored file written
    InputRefused,  // the input is missing, unreadable or not an accepted BMP file; nothing was written
    OutputFailed,  // the output could not be written completely, or would not fit a BMP file (4 GiB)
};

struct FlipResult {
    FlipOutcome outcome = FlipOutcome::Flipped;
    // Why the input was refused or the output failed: the format's words ("run-length compression
    // (RLE8)") or the system's ("No such file or directory"); empty once flipped.
    std::string reason;

    explicit operator bool() const { return outcome == FlipOutcome::Flipped; }
};

// Paths are the library's narrow paths, as Load and Save take them. An existing regular output is
// replaced only once every byte was written; what a failed flip leaves of an output written in place
// (a pipe, a device, a file whose folder takes no temporary file) is as Save describes.
FlipResult FlipFile(const char* inputPath, const char* outputPath, FlipDirection direction) noexcept;

}  // namespace corvane
