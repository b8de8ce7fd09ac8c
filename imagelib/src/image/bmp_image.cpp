/*
 * Manages an image's pixel grid and colour table. The grid is one block of width × height pixels
 * laid out column by column, with a table of column pointers into it; depths of 8 bits or less
 * also carry a table of 2^depth colours. SetSize replaces the grid through ReplaceGrid and then
 * whitens it. The copy constructor sets the depth before the size, so the standard table exists
 * before the source's colours are copied over it.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include <corvane/bmp_image.h>

#include "allocation.h"
#include "grid_memory.h"
#include "pixel_grid.h"

namespace corvane {

BmpImage::BmpImage(BmpImage& source) : BmpImage() {
    SetBitDepth(source.BitDepth());
    // If the grid cannot be had, the copy keeps the source's depth and the default grid, and the
    // rest of the copying is skipped.
    if (!SetSize(source.Width(), source.Height())) return;
    SetResolutionDpi(source.HorizontalDpi(), source.VerticalDpi());
    if (colorTable) {
        for (int index = 0; index < ColorCount(); ++index) SetColor(index, source.GetColor(index));
    }
    const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::memcpy(columns[0], source.columns[0], pixelCount * sizeof(Pixel));  // both grids are one block
}

BmpImage::~BmpImage() { GridMemoryRelease{}(pixelBlock); }

bool BmpImage::SetPixel(int column, int row, Pixel pixel) {
    if (column < 0 || column >= width || !RowInRange(row)) return false;
    columns[column][row] = pixel;
    return true;
}

bool BmpImage::SetBitDepth(int depth) {
    switch (depth) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32: break;
        default: return false;
    }
    std::unique_ptr<Pixel[]> newTable;
    if (depth <= 8) {
        // The new table is allocated before anything changes, so a failed allocation leaves the
        // depth and table as they were. Above 8 bits, the move on the next lines releases the old
        // table.
        newTable = TryAllocateArray<Pixel>(static_cast<std::uint64_t>(IntPower(2, depth)));
        if (!newTable) return false;
    }
    bitDepth = depth;
    colorTable = std::move(newTable);
    if (colorTable) CreateStandardColorTable();
    return true;
}

bool BmpImage::SetSize(int newWidth, int newHeight) {
    if (!ReplaceGrid(newWidth, newHeight)) return false;
    WhitenTopRows(*this, height);
    return true;
}

bool BmpImage::ReplaceGrid(int newWidth, int newHeight) {
    if (newWidth < 1 || newHeight < 1) return false;
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(newWidth) * static_cast<std::uint64_t>(newHeight);
    if (!WithinPixelLimit(pixelCount)) return false;
    GridMemory newBlock = AllocateGridMemory(pixelCount);
    std::unique_ptr<Pixel*[]> newColumns = TryAllocateArray<Pixel*>(static_cast<std::uint64_t>(newWidth));
    if (!newBlock || !newColumns) return false;

    for (int column = 0; column < newWidth; ++column) {
        // Column c starts c × height pixels into the block; for example width 3 and height 4 put
        // the columns at 0, 4 and 8.
        newColumns[column] = newBlock.get() + static_cast<std::size_t>(column) * static_cast<std::size_t>(newHeight);
    }
    // The new grid is installed first, and the old block is freed only when oldBlock leaves scope
    // at the return.
    const GridMemory oldBlock(std::exchange(pixelBlock, newBlock.release()));  // freed on return
    columnTable = std::move(newColumns);
    columns = columnTable.get();
    width = newWidth;
    height = newHeight;
    return true;
}

void WhitenTopRows(BmpImage& image, int rowCount) {
    // Fills the first rowCount pixels of each column, so rowCount must not exceed the image's
    // height.
    if (rowCount <= 0) return;
    for (int column = 0; column < image.Width(); ++column) std::fill_n(image.ColumnPixels(column), rowCount, kWhite);
}

}  // namespace corvane
