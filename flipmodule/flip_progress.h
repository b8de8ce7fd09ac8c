#pragma once

namespace corvane {

// How far a flip got: what BMPFlip answers should the flip be cut short by something none of its
// steps expects (the C boundary lets no exception through). Before the input was read it answers
// that nothing was written; after, that the output could not be written.
struct FlipProgress {
    bool inputRead = false;
};

}  // namespace corvane
