#pragma once

// Copying pixels between images (or within one). Copies move all four bytes of a pixel and never
// change an image's size, depth or colour table. Nothing is reported: coordinates outside an image
// address its nearest edge pixel, and rectangles are clipped.
// Threads: a copy writes the destination and only reads the source, so it may run alongside other
// copies from the same source, but alongside no other call on its destination (bmp_image.h).

#include <corvane/bmp_image.h>

namespace corvane {

void CopyPixel(const BmpImage& source, int sourceColumn, int sourceRow, BmpImage& destination, int destinationColumn,
               int destinationRow);

// Writes nothing when the source pixel has the blue, green and red of `transparent` (alpha is
// ignored on both sides).
void CopyPixelUnlessColor(const BmpImage& source, int sourceColumn, int sourceRow, BmpImage& destination,
                          int destinationColumn, int destinationRow, const Pixel& transparent);

// Copies columns left..right and rows rowA..rowB (inclusive; the rows in either order, the columns
// only left to right) so that the upper left pixel of the rectangle clipped to the source lands at
// (destinationColumn, destinationRow). The rectangle is then cut where it would pass the
// destination's right or bottom edge. Destination coordinates below 0 address column or row 0, so
// such pixels pile up there, the last one staying. Pixels are copied row by row, left to right,
// straight from source to destination: copying onto an overlapping part of the same image reads
// pixels that were already written over.
void CopyPixelRange(const BmpImage& source, int left, int right, int rowA, int rowB, BmpImage& destination,
                    int destinationColumn, int destinationRow);

// The same, leaving every destination pixel whose source pixel has the transparent colour as it was.
void CopyPixelRangeUnlessColor(const BmpImage& source, int left, int right, int rowA, int rowB, BmpImage& destination,
                               int destinationColumn, int destinationRow, const Pixel& transparent);

}  // namespace corvane
