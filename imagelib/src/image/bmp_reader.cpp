// Reading a BMP file in the order of the file: headers, colour table or masks, then the rows,
// bottom-up, a block at a time.
#include <algorithm>
#include <cstdint>
#include <optional>

#include <corvane/bmp_image.h>
#include <corvane/file_check.h>

#include "bmp_image_access.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "codec_columns.h"
#include "file_handle.h"
#include "file_head.h"
#include "header_fields.h"
#include "palette.h"
#include "pixel_grid.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stream.h"

namespace corvane {

namespace {

void ResetToFallback(BmpImage& image) {
    image.SetSize(1, 1);
    image.SetBitDepth(1);
}

// A 16-bit file that ends inside stored row `row` gives that row its complete words; then every
// later pixel repeats the last complete word. When no word was read at all the pixels stay white.
// Answers the rows left unread.
int FinishCutSixteenBitRows(BmpImage& image, const std::uint8_t* cutRow, std::size_t cutBytes, int row,
                            const SixteenBitDecoder& decoder, std::optional<std::uint16_t> lastWord) {
    const int width = image.Width();
    const int completeWords = static_cast<int>(std::min<std::size_t>(cutBytes / 2, static_cast<std::size_t>(width)));
    if (completeWords > 0) {
        WhitenTopRows(image, row + 1);
        for (int column = 0; column < completeWords; ++column) {
            lastWord = LoadLittleEndian16(cutRow + 2 * column);
            decoder.Apply(*lastWord, image.ColumnPixels(column)[row]);
        }
    }
    if (!lastWord) return row + 1;
    Pixel color{0, 0, 0, 0};
    decoder.Apply(*lastWord, color);
    for (int column = 0; column < width; ++column) {
        const int lastRow = column >= completeWords ? row : row - 1;
        std::fill_n(image.ColumnPixels(column), lastRow + 1, color);
    }
    return 0;
}

// Rows are stored bottom-up. Reading stops at the first row the file does not hold completely;
// that row and the rows above it are left unread, except at 16 bits (FinishCutSixteenBitRows).
// Answers the rows left unread, or none when the row buffer cannot be had or a read fails.
std::optional<int> ReadRows(std::FILE* file, BmpImage& image, const SixteenBitMasks& masks) {
    const int depth = image.BitDepth();
    const SixteenBitDecoder decoder(masks);
    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(image.Width(), depth)), image.Height());
    if (!buffer.Allocated()) return std::nullopt;
    const CodecTable table(image);
    const GridColumns grid = ColumnsOf(image, table);
    std::optional<std::uint16_t> lastWord;
    for (int row = image.Height() - 1; row >= 0;) {
        const int wanted = std::min(row + 1, buffer.RowsPerBlock());
        std::size_t partialBytes = 0;
        const int completeRows = buffer.ReadRows(file, wanted, partialBytes);
        if (completeRows > 0) {
            DecodeRowBlock(grid, depth, buffer.Bytes(), buffer.Block(row, completeRows), decoder,
                           TrueColorAlpha::SetToZero);
            if (depth == 16)
                lastWord =
                    LoadLittleEndian16(buffer.Row(completeRows - 1) + 2 * static_cast<std::size_t>(image.Width() - 1));
            row -= completeRows;
        }
        if (completeRows == wanted) continue;
        if (ReadFailed(file)) return std::nullopt;
        if (depth == 16)
            return FinishCutSixteenBitRows(image, buffer.Row(completeRows), partialBytes, row, decoder, lastWord);
        return row + 1;
    }
    return 0;
}

// Reads the colour table or the masks, from right after the 54 header bytes, and moves the stream to
// the rows. False when memory for the table cannot be had or a read fails.
bool ReadTableAndSkipToRows(std::FILE* file, const StoredLayout& layout, Palette& palette, SixteenBitMasks& masks) {
    return palette.Reset(layout.bitDepth) && ReadTableOrMasks(file, layout, palette, masks) &&
           SkipTo(file, HeadEnd(layout), layout.pixelOffset);
}

// Reads the rows into an image of the layout's depth, size and table whose pixels are not set yet.
// Rows the file does not hold are white; a failed read answers false.
bool ReadPixels(std::FILE* file, const SixteenBitMasks& masks, BmpImage& image) {
    const std::optional<int> unreadRows = ReadRows(file, image, masks);
    if (!unreadRows) return false;
    WhitenTopRows(image, *unreadRows);
    return true;
}

}  // namespace

bool BmpImage::Load(const char* path) {
    FileHandle file = OpenForReading(path);
    if (!file) {
        ResetToFallback(*this);
        return false;
    }
    UseLargeStreamBuffer(file.get());
    return LoadFromStream(file.get());
}

// False only when the file is refused or a read fails; a file that ends early still answers true.
bool BmpImage::LoadFromStream(std::FILE* file) { return LoadAfterHeaders(file, ReadStoredHeaders(file), *this); }

bool LoadAfterHeaders(std::FILE* file, const StoredHeaders& headers, BmpImage& image) {
    if (headers.layout.refusal == LayoutRefusal::NoSignature && !headers.readFailed) return false;
    if (headers.complete) {
        BmpImageAccess::SetStoredResolution(image, headers.infoHeader.biXPelsPerMeter,
                                            headers.infoHeader.biYPelsPerMeter);
    }
    const StoredLayout& layout = headers.layout;
    Palette palette;
    SixteenBitMasks masks;
    // Every pixel is white until the file sets it; the grid is whitened only where it does not.
    if (headers.readFailed || !layout.Accepted() || !image.SetBitDepth(layout.bitDepth) ||
        !BmpImageAccess::ReplaceGrid(image, layout.width, layout.height) ||
        !ReadTableAndSkipToRows(file, layout, palette, masks)) {
        ResetToFallback(image);
        return false;
    }
    // The depth's standard colours, as far as the file sets none.
    BmpImageAccess::AdoptColorTable(image, palette.TakeEntries());
    if (!ReadPixels(file, masks, image)) {
        ResetToFallback(image);
        return false;
    }
    return true;
}

}  // namespace corvane
