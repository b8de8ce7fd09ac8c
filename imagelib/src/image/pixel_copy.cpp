/*
 * Copies single pixels or rectangles between images, optionally skipping pixels whose red, green
 * and blue match a transparent colour. A rectangle copy first clips its bounds to the source, then
 * shortens them so the copy fits the destination from the given start. It then walks the clipped
 * rectangle and hands each pixel to the single-pixel copy. Each pixel is read with GetPixel on the
 * source and written through PixelAt on the destination.
 */
#include <algorithm>
#include <cstdint>

#include <corvane/pixel_copy.h>

namespace corvane {

namespace {

// Alpha is not compared, so a pixel that differs only in alpha still counts as the colour.
bool HasColor(const Pixel& pixel, const Pixel& color) {
    return pixel.red == color.red && pixel.green == color.green && pixel.blue == color.blue;
}

// Inclusive source bounds of a rectangle copy. Bound arithmetic is 64-bit so that extreme
// coordinates cannot overflow; every bound that results fits an int.
struct CopyBounds {
    std::int64_t left;
    std::int64_t right;
    std::int64_t top;
    std::int64_t bottom;
};

void ClipToSource(CopyBounds& bounds, const BmpImage& source) {
    if (bounds.right >= source.Width()) bounds.right = source.Width() - 1;
    if (bounds.left < 0) bounds.left = 0;
    if (bounds.bottom >= source.Height()) bounds.bottom = source.Height() - 1;
    if (bounds.top < 0) bounds.top = 0;
}

void ClipToDestination(CopyBounds& bounds, const BmpImage& destination, std::int64_t dx, std::int64_t dy) {
    // Only the right and bottom edges are shortened; for columns 0 to 9, dx 5 and a destination 8
    // wide, 9+5 = 14 ≥ 8, so right becomes 0-5+8-1 = 2 and columns 0 to 2 land at 5 to 7.
    if (bounds.right - bounds.left + dx >= destination.Width()) {
        bounds.right = bounds.left - dx + destination.Width() - 1;
    }
    if (bounds.bottom - bounds.top + dy >= destination.Height()) {
        bounds.bottom = bounds.top - dy + destination.Height() - 1;
    }
}

CopyBounds ClippedBounds(const BmpImage& source, int left, int right, int rowA, int rowB, const BmpImage& destination,
                         int dx, int dy) {
    // The two rows may come in either order; left and right are taken as given.
    CopyBounds bounds{left, right, std::min(rowA, rowB), std::max(rowA, rowB)};
    ClipToSource(bounds, source);
    ClipToDestination(bounds, destination, dx, dy);
    return bounds;
}

// Calls copyOne(column, row, destinationColumn, destinationRow) for each pixel of the clipped
// rectangle, row after row, left to right.
template <typename CopyOne>
void ForEachPixelOfRange(const BmpImage& source, int left, int right, int rowA, int rowB, const BmpImage& destination,
                         int dx, int dy, CopyOne copyOne) {
    const CopyBounds bounds = ClippedBounds(source, left, right, rowA, rowB, destination, dx, dy);
    // When clipping leaves bottom below top or right below left, the loops copy nothing.
    for (std::int64_t row = bounds.top; row <= bounds.bottom; ++row) {
        for (std::int64_t column = bounds.left; column <= bounds.right; ++column) {
            // Destination positions count from the clipped left and top, so a left of -3 clipped
            // to 0 still lands at column dx.
            copyOne(static_cast<int>(column), static_cast<int>(row), static_cast<int>(dx + (column - bounds.left)),
                    static_cast<int>(dy + (row - bounds.top)));
        }
    }
}

}  // namespace

void CopyPixel(const BmpImage& source, int sourceColumn, int sourceRow, BmpImage& destination, int destinationColumn,
               int destinationRow) {
    const Pixel pixel = source.GetPixel(sourceColumn, sourceRow);
    destination.PixelAt(destinationColumn, destinationRow) = pixel;
}

void CopyPixelUnlessColor(const BmpImage& source, int sourceColumn, int sourceRow, BmpImage& destination,
                          int destinationColumn, int destinationRow, const Pixel& transparent) {
    const Pixel pixel = source.GetPixel(sourceColumn, sourceRow);
    if (HasColor(pixel, transparent)) return;
    destination.PixelAt(destinationColumn, destinationRow) = pixel;
}

void CopyPixelRange(const BmpImage& source, int left, int right, int rowA, int rowB, BmpImage& destination,
                    int destinationColumn, int destinationRow) {
    ForEachPixelOfRange(source, left, right, rowA, rowB, destination, destinationColumn, destinationRow,
                        [&](int column, int row, int toColumn, int toRow) {
                            CopyPixel(source, column, row, destination, toColumn, toRow);
                        });
}

void CopyPixelRangeUnlessColor(const BmpImage& source, int left, int right, int rowA, int rowB, BmpImage& destination,
                               int destinationColumn, int destinationRow, const Pixel& transparent) {
    ForEachPixelOfRange(source, left, right, rowA, rowB, destination, destinationColumn, destinationRow,
                        [&](int column, int row, int toColumn, int toRow) {
                            CopyPixelUnlessColor(source, column, row, destination, toColumn, toRow, transparent);
                        });
}

}  // namespace corvane
