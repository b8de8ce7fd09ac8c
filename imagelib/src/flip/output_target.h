#pragma once

#include <corvane/flip.h>

#include "file_replacement.h"

namespace corvane {

// Where a flip writes its output, and whether a file found at that name may be replaced. A plain
// path replaces.
struct OutputTarget {
    OutputTarget(const char* outputPath,  // NOLINT(google-explicit-constructor): a path is a target
                 FileReplacement::Existing whenExisting = FileReplacement::Existing::Replace,
                 std::atomic<std::uint64_t>* placedCounter = nullptr)
        : path(outputPath), existing(whenExisting), placed(placedCounter) {}

    const char* path;
    FileReplacement::Existing existing;
    std::atomic<std::uint64_t>* placed;  // FlipOptions::placedCount
};

// The target of a flip with `options` to `outputPath`.
OutputTarget TargetOf(const char* outputPath, const FlipOptions& options);

// A flip that keeps an existing output answers OutputKept, nothing written, where a file has the
// output's name before it begins (the input is not opened then); none where it may go on.
std::optional<FlipResult> KeptBeforeStart(const OutputTarget& target);

// What a flip that ended with `result` answers: an output that could not be put in place because a
// file took its name meanwhile is kept, where the target keeps existing files.
FlipResult KeptWhereNameTaken(FlipResult result, const OutputTarget& target);

}  // namespace corvane
