#pragma once

#include <corvane/file_check.h>

namespace corvane {

// How far a flip got, for the reason its caller gives: the layout once the headers were read, and
// whether the input was read and accepted (what comes after can only fail the output).
struct FlipProgress {
    bool inputRead = false;
    StoredLayout layout;
};

}  // namespace corvane
