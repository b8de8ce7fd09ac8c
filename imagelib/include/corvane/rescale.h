#pragma once

#include <corvane/bmp_image.h>

// Threads: rescaling changes the image, so it takes the image alone, as every call that changes an
// image does (bmp_image.h); different images may be rescaled at once. Its warning goes through the
// process-wide switch and handler (warnings.h).

namespace corvane {

// Resamples the image in place, bilinearly, into a 24-bit image without colour table. `mode`
// (either case) chooses what `newDimension` is:
//   'P'  a percentage of both sides, floor(side x n x 0.01);
//   'W'  the new width, the height following the aspect ratio (rounded down);
//   'H'  the new height, the width following;
//   'F'  the new length of the longer side: 'W' for a wider image, 'H' otherwise (squares too).
// A computed side below 1 becomes 1. The corners of source and result coincide: the step between
// samples is (old side - 1) / (new side - 1), the result's last column and row sample the source's
// last ones, and only the corner pixel keeps its alpha; every other alpha is 0.
//
// False for an unknown mode (with a warning while warnings are on) and when the new grid, or the
// private copy of the image the resampling reads from, cannot be had; the image then keeps its
// size, depth, colour table and pixels. Copying the image sets a resolution field of 0 to the
// default on every call, whatever the outcome.
bool Rescale(BmpImage& image, char mode, int newDimension);

}  // namespace corvane
