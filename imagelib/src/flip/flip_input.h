#pragma once

#include <corvane/flip.h>

#include "file_handle.h"
#include "input_watch.h"
#include "output_target.h"

namespace corvane {

// A flip's input inside the library: a file by its path, or a regular file the library already holds
// open and alone (a copy of its own, standing at its first byte), which nobody else writes and so is
// not watched for changes.
struct FlipInput {
    const char* path = nullptr;
    FileHandle opened;
};

// The input open for reading, its watch started; or, with `file` null, the failure to answer.
struct OpenedInput {
    FileHandle file;
    InputWatch watch;
    FlipResult failure;
};

OpenedInput OpenFlipInput(FlipInput input);

// Runs a flip of `input` into `output`: a file that has the output's name is kept before the input
// is opened (FlipOptions::keepExistingOutput), the input is opened and handed to `flip.Flip`, and an
// output whose name was taken meanwhile is kept. A pipe's file is copied by the flip first.
template <typename Flip>
FlipResult RunFlip(Flip& flip, FlipInput input, const OutputTarget& output) {
    if (auto kept = KeptBeforeStart(output)) return *kept;
    OpenedInput opened = OpenFlipInput(std::move(input));
    if (!opened.file) return opened.failure;
    FlipResult result = KeptWhereNameTaken(flip.Flip(std::move(opened)), output);
    result.inputBytes = flip.InputBytes();
    return result;
}

}  // namespace corvane
