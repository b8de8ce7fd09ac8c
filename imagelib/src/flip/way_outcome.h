#pragma once

namespace corvane {

// What one way of flipping a file answers. A way that declines has written nothing and left the
// input open where its headers end, so another way can take the file.
enum class WayOutcome {
    Flipped,
    InputRefused,
    OutputFailed,
    Declined,
    InputChanged,        // the input changed while it was read; nothing was written
    ChangedAfterWrites,  // the input changed while it was read, once bytes went to an output written directly
};

}  // namespace corvane
