#pragma once

// Mirrors a run-length pixel stream (RLE8, RLE4) into a new one of the same compression: decoded
// row by row into indices and skipped pixels, mirrored, encoded again. Two passes over the input:
// the first checks the stream and plans the new one (its exact length), the second writes it.
// Memory stays bounded at any shape: rows are held one at a time, or for top-to-bottom in groups
// decoded again from sparse checkpoints and written last group first.

#include <cstdint>
#include <cstdio>
#include <string>

#include <corvane/flip.h>

#include "rle_checkpoints.h"

namespace corvane {

struct RleStreamShape {
    std::uint64_t offset = 0;     // where the stream starts in the input file (bfOffBits)
    std::uint64_t available = 0;  // bytes from there to the end of the input file
    std::uint32_t width = 0;      // pixels per row (>= 1)
    std::uint32_t rows = 0;       // rows (>= 1); run-length rows are always stored bottom-up
    int bitDepth = 8;             // 8 for RLE8, 4 for RLE4
};

struct RleScan {
    enum class Status {
        Whole,       // the stream ends with its end-of-bitmap code (or after the last row's end of line)
        BrokenOff,   // the input ended before the end-of-bitmap code; the plan ends the stream there
        Refused,     // the stream places pixels outside the picture, or a row spans too many pixels
        ReadFailed,  // a read or seek of the input failed (errno as it left it)
        NoMemory,    // a buffer could not be had
    } status = Status::Whole;
    std::string refusal;                  // for Refused: the format's words
    std::uint64_t inputStreamBytes = 0;   // the stream up to and including its end-of-bitmap code, or where it broke
    std::uint64_t outputStreamBytes = 0;  // the mirrored stream's exact length
    std::uint64_t missingRows = 0;        // BrokenOff: rows the stream did not reach (the row it broke in counts)
};

// The first pass's plan of the mirrored stream; the second pass writes from it.
struct RleMirrorPlan {
    enum class Way { Copy, Forward, Reversed };

    RleStreamShape shape;
    FlipDirection direction = FlipDirection::Unmirrored;
    Way way = Way::Copy;
    RleScan::Status status = RleScan::Status::Whole;
    std::uint64_t inputStreamBytes = 0;
    std::uint64_t outputStreamBytes = 0;
    std::uint64_t pixels = 0;  // stored pixels of every row, from each row's first to its last
    std::uint64_t filledRows = 0;
    RleGroupLimits limits;
    RleCheckpoints checkpoints;  // Reversed only
};

// First pass: reads the stream from `input` (a regular file, read through seeks), checks it and
// plans the mirrored stream in `plan`. `limits` bound the memory; the defaults keep it within 16 MiB.
RleScan ScanRleStream(std::FILE* input, const RleStreamShape& shape, FlipDirection direction, RleMirrorPlan& plan,
                      const RleGroupLimits& limits = {});

// Second pass: writes exactly the planned outputStreamBytes to `output`, in order (it may be a
// pipe). False when a read or write fails, with errno as the failing call left it (EIO when the
// input no longer holds the stream planned); ferror(input) tells a failed read.
bool WriteMirroredRleStream(std::FILE* input, const RleMirrorPlan& plan, std::FILE* output);

}  // namespace corvane
