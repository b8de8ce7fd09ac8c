#pragma once

// Runs the exact flip on bytes in memory through files of a folder of its own.

#include <corvane/exact_flip.h>

#include "bmp_builder.h"
#include "temp_dir.h"

namespace testing_support {

struct ExactFlipRun {
    corvane::FlipResult result;
    bool outputWritten = false;
    Bytes output;  // empty when none was written
};

class ExactFlipRunner {
public:
    ExactFlipRun Flip(const Bytes& input, corvane::FlipDirection direction, const corvane::FlipOptions& options = {});
    corvane::ExactLayout Layout(const Bytes& input);

private:
    TempDir folder;
};

}  // namespace testing_support
