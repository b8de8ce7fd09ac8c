#pragma once

// The image library: an in-memory picture (`BmpImage`) with the bit depth of its file form, an
// optional colour table and a resolution, read from and written to uncompressed BMP files of 1, 4,
// 8, 16, 24 and 32 bits per pixel.
//
// Operations answer booleans and never throw.
// Threads: different images share nothing, so calls on them may run at once on different threads.
// One image takes one call at a time, with one exception: const members only read, so several
// threads may call them on an image no thread is changing. Copying from an image, the dots-per-inch
// queries and SaveToStream are not const and may write to it. Load and SetSize read the
// library-wide pixel limit (pixel_limit.h), which any thread may change meanwhile.

#include <cstdint>
#include <cstdio>
#include <memory>

#include <corvane/bmp_headers.h>
#include <corvane/pixel.h>
#include <corvane/pixel_limit.h>

namespace corvane {

// base to the power exponent by repeated 32-bit multiplication that wraps; 1 for exponent <= 0.
int IntPower(int base, int exponent);

class BmpImage {
public:
    // A 1 by 1 image of depth 24 without colour table or resolution. Allocates nothing.
    BmpImage() = default;
    // Copies depth, size, colour table and pixels. The resolution travels as whole dots per inch
    // (3780 pixels per metre becomes 3779), and a source field of 0 is set to 3780 on the way.
    // When memory for the grid cannot be had the copy stays 1 by 1 and white, with the source's
    // depth and that depth's standard colour table (depth 24 without one if even the table cannot
    // be had) but neither the source's colours nor its resolution: compare sizes.
    BmpImage(BmpImage& source);
    BmpImage& operator=(const BmpImage&) = delete;
    // Releases the grid, the colour table and the attached blocks the image owns.
    ~BmpImage();

    // Bits per pixel of the file form (1, 4, 8, 16, 24 or 32), size in pixels, and the resolution
    // fields as stored (pixels per metre; 0 when never set).
    int BitDepth() const { return bitDepth; }
    int Width() const { return width; }
    int Height() const { return height; }
    std::int32_t XPelsPerMeter() const { return xPelsPerMeter; }
    std::int32_t YPelsPerMeter() const { return yPelsPerMeter; }
    bool HasColorTable() const { return colorTable != nullptr; }

    // The stored pixel at (column, row), both clamped into the grid. The reference stays valid
    // until the grid is rebuilt (SetSize, Load) or the image is destroyed.
    Pixel& PixelAt(int column, int row) { return columns[ClampColumn(column)][ClampRow(row)]; }
    Pixel GetPixel(int column, int row) const { return columns[ClampColumn(column)][ClampRow(row)]; }
    // The Height() pixels of a column (clamped into the grid), top row first, one after another.
    // Valid as long as references from PixelAt are.
    Pixel* ColumnPixels(int column) { return columns[ClampColumn(column)]; }
    const Pixel* ColumnPixels(int column) const { return columns[ClampColumn(column)]; }
    // Stores the pixel; false, writing nothing, for a coordinate outside the grid.
    bool SetPixel(int column, int row, Pixel pixel);

    // False for a depth other than 1, 4, 8, 16, 24, 32. Installs the standard colour table at 1, 4
    // and 8 bits (replacing any table, even at the same depth), removes it otherwise. Pixels stay.
    bool SetBitDepth(int depth);
    // Replaces the grid by an all-white one. False, changing nothing, for a side below 1, a grid
    // whose byte count does not fit memory, or a failed allocation.
    bool SetSize(int newWidth, int newHeight);

    // Stores the resolution as pixels per metre (dpi x 39.37..., truncated, saturating at the
    // 32-bit limits).
    void SetResolutionDpi(int horizontalDpi, int verticalDpi);
    // Dots per inch, truncated. A resolution field of 0 is first set to 3780.
    int HorizontalDpi();
    int VerticalDpi();

    // Colour-table entries implied by the depth: 2, 16, 256; 65536 at 16 bits; 2^24 at 24 and 32.
    int ColorCount() const;
    // The table entry, or white (alpha 0) for an index the table cannot supply.
    Pixel GetColor(int index) const;
    // False, storing nothing, for an index the table cannot hold.
    bool SetColor(int index, Pixel color);
    // Refills the table with the standard colours of the depth; false for depths without a table.
    bool CreateStandardColorTable();
    // The lowest-index table entry nearest to the colour (squared distance, alpha ignored).
    std::uint8_t NearestColorIndex(const Pixel& color) const;

    // Reads a BMP file, which it opens and closes itself. False for a file that cannot be opened or
    // is not an accepted BMP file; the image is then 1 by 1 white at depth 1 (untouched when the
    // file does not start with "BM").
    // A file that ends early still loads: rows not read stay white. A read that fails (an error
    // the stream reports, not its end) refuses the file.
    bool Load(const char* path);
    // The same, from an open stream positioned at the start of the file. It reads forward only (a
    // pipe will do) and neither seeks, nor closes the stream: the stream stays the caller's, open,
    // standing where the reading stopped.
    bool LoadFromStream(std::FILE* file);
    // Writes a BMP file. False when the file cannot be created or written completely; the target
    // is then left as it was, except one written in place: a pipe, a device or a path through /dev
    // or /proc may hold part of the picture, and a writable file in a folder that allows no
    // temporary file beside it, whose whole new length is reserved before its first byte changes,
    // only after an I/O error midway (or a full disk where the file system cannot reserve room).
    // True once every byte was written and the file replaced.
    bool Save(const char* path);
    // Writes the file form to an open stream, from where it stands; false when the image is too large
    // for a BMP file or a write fails. It neither flushes nor closes the stream: the caller does both,
    // and a write failure the stream's buffer held back shows only then (std::fflush, std::fclose).
    bool SaveToStream(std::FILE* file);

    // Row codecs: one stored row between `buffer` and image row `row`. Each answers false,
    // touching nothing, when the buffer is too short for the row.
    bool DecodeRow1(const std::uint8_t* buffer, int bufferSize, int row);
    bool DecodeRow4(const std::uint8_t* buffer, int bufferSize, int row);
    bool DecodeRow8(const std::uint8_t* buffer, int bufferSize, int row);
    bool DecodeRow24(const std::uint8_t* buffer, int bufferSize, int row);
    bool DecodeRow32(const std::uint8_t* buffer, int bufferSize, int row);
    bool EncodeRow1(std::uint8_t* buffer, int bufferSize, int row) const;
    bool EncodeRow4(std::uint8_t* buffer, int bufferSize, int row) const;
    bool EncodeRow8(std::uint8_t* buffer, int bufferSize, int row) const;
    bool EncodeRow24(std::uint8_t* buffer, int bufferSize, int row) const;
    bool EncodeRow32(std::uint8_t* buffer, int bufferSize, int row) const;

private:
    // The library's own reader fills a new grid, the file's table and resolution through this;
    // it is defined inside the library only.
    friend struct BmpImageAccess;

    int ClampColumn(int column) const {
        if (column >= width) column = width - 1;
        return column < 0 ? 0 : column;
    }
    int ClampRow(int row) const {
        if (row >= height) row = height - 1;
        return row < 0 ? 0 : row;
    }
    bool RowInRange(int row) const { return row >= 0 && row < height; }
    // A new grid whose pixels are not set yet (Load sets them); false, changing nothing, when it
    // cannot be had.
    bool ReplaceGrid(int newWidth, int newHeight);

    std::int32_t bitDepth = 24;
    std::int32_t width = 1;
    std::int32_t height = 1;
    Pixel** columns = &initialColumn;       // `width` pointers, one per column, top row first
    std::unique_ptr<Pixel*[]> columnTable;  // owns `columns` once a grid was allocated
    Pixel* pixelBlock = nullptr;  // width x height pixels, column after column; freed by ~BmpImage and ReplaceGrid
    std::unique_ptr<Pixel[]> colorTable;  // ColorCount() entries at 1, 4, 8 bits; null otherwise
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    // Two attached blocks of bytes. The image owns what they point to and frees it when destroyed.
    // This library never fills or reads them: they stay null in every image it makes, Load leaves
    // them as they are, and a copy starts without them.
    std::unique_ptr<std::uint8_t[]> extraData1;
    std::int32_t extraData1Size = 0;
    std::unique_ptr<std::uint8_t[]> extraData2;
    std::int32_t extraData2Size = 0;
    // The one pixel of a new image lives in the object itself, so constructing never allocates.
    Pixel initialPixel{};
    Pixel* initialColumn = &initialPixel;
};

// Replaces the colour table of a 1-, 4- or 8-bit image by a grey ramp; false for other depths.
bool MakeGrayscaleColorTable(BmpImage& image);

}  // namespace corvane
