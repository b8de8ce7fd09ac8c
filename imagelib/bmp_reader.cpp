#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "allocation.h"
#include "bmp_image.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "checked_math.h"
#include "file_handle.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stored_parts.h"
#include "stored_layout.h"

namespace corvane {

namespace {

// Reads and drops the bytes between the stream's position and `target`, both offsets in the file.
void SkipTo(std::FILE* file, std::uint64_t position, std::uint64_t target) {
    if (target > position) SkipBytes(file, target - position);
}

}  // namespace

bool BmpImage::Load(const char* path) {
    if (path == nullptr || *path == '\0') {
        ResetToFallback();
        return false;
    }
    FileHandle file(std::fopen(path, "rb"));
    if (!file) {
        ResetToFallback();
        return false;
    }
    UseLargeStreamBuffer(file.get());
    return LoadFromStream(file.get());
}

bool BmpImage::LoadFromStream(std::FILE* file) {
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    bool headersRead = ReadFileHeaderFields(file, fileHeader);
    if (fileHeader.bfType != kBmpSignature) return false;
    headersRead &= ReadInfoHeaderFields(file, infoHeader);
    if (headersRead) {
        xPelsPerMeter = infoHeader.biXPelsPerMeter;
        yPelsPerMeter = infoHeader.biYPelsPerMeter;
    }
    if (!headersRead || !ReadBody(file, fileHeader, infoHeader)) {
        ResetToFallback();
        return false;
    }
    return true;
}

// Checks what the headers ask for, builds the image and reads the colour table and the rows.
// False only when the file is refused; a file that ends early still answers true.
bool BmpImage::ReadBody(std::FILE* file, const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader) {
    const StoredLayout layout = DescribeStoredLayout(fileHeader, infoHeader, true);
    if (!layout.Accepted() || !SetBitDepth(layout.bitDepth)) return false;
    // Every pixel is white until the file sets it; the grid is whitened only where it does not.
    if (!ReplaceGrid(layout.width, layout.height)) return false;
    int unreadRows = height;
    if (!ReadPixels(file, layout, unreadRows)) return false;
    WhitenTopRows(unreadRows);
    return true;
}

// The stream stands right after the 54 header bytes.
bool BmpImage::ReadPixels(std::FILE* file, const StoredLayout& layout, int& unreadRows) {
    std::uint64_t position = kHeadersBytes;
    if (bitDepth == 16) {
        const SixteenBitMasks masks = layout.hasMasks ? ReadSixteenBitMasks(file) : SixteenBitMasks{};
        SkipTo(file, position + (layout.hasMasks ? 12 : 0), layout.pixelOffset);
        return ReadRows(file, masks, unreadRows);
    }
    if (colorTable) {
        SkipTo(file, position, layout.tableOffset);
        ReadColorTableEntries(file, layout.tableEntries, *this);
        position = layout.tableOffset + 4 * static_cast<std::uint64_t>(layout.tableEntries);
    }
    SkipTo(file, position, layout.pixelOffset);
    return ReadRows(file, SixteenBitMasks{}, unreadRows);
}

void ReadColorTableEntries(std::FILE* file, int count, BmpImage& image) {
    for (int index = 0; index < count; ++index) {
        std::uint8_t entry[4];
        if (ReadFully(entry, 4, 1, file)) image.SetColor(index, Pixel{entry[0], entry[1], entry[2], entry[3]});
    }
    for (int index = count; index < image.ColorCount(); ++index) image.SetColor(index, kWhite);
}

// Rows are stored bottom-up. Reading stops at the first row the file does not hold completely;
// that row and the rows above it are left unread, except at 16 bits (FinishCutSixteenBitRows).
bool BmpImage::ReadRows(std::FILE* file, const SixteenBitMasks& masks, int& unreadRows) {
    const SixteenBitDecoder decoder(masks);
    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(width, bitDepth)), height);
    if (!buffer.Allocated()) return false;
    std::optional<std::uint16_t> lastWord;
    for (int row = height - 1; row >= 0;) {
        const int wanted = std::min(row + 1, buffer.RowsPerBlock());
        std::size_t partialBytes = 0;
        const int completeRows = buffer.ReadRows(file, wanted, partialBytes);
        if (completeRows > 0) {
            DecodeRowBlock(*this, bitDepth, buffer.Bytes(), buffer.Block(row, completeRows), decoder, TrueColorAlpha::SetToZero);
            if (bitDepth == 16) lastWord = LoadLittleEndian16(buffer.Row(completeRows - 1) + 2 * static_cast<std::size_t>(width - 1));
            row -= completeRows;
            unreadRows = row + 1;
        }
        if (completeRows == wanted) continue;
        if (bitDepth == 16) FinishCutSixteenBitRows(buffer.Row(completeRows), partialBytes, row, decoder, lastWord, unreadRows);
        break;
    }
    return true;
}

// A 16-bit file that ends inside stored row `row` gives that row its complete words; then every
// later pixel repeats the last complete word. When no word was read at all the pixels stay white.
void BmpImage::FinishCutSixteenBitRows(const std::uint8_t* cutRow, std::size_t cutBytes, int row,
                                       const SixteenBitDecoder& decoder, std::optional<std::uint16_t> lastWord,
                                       int& unreadRows) {
    const int completeWords = static_cast<int>(std::min<std::size_t>(cutBytes / 2, static_cast<std::size_t>(width)));
    if (completeWords > 0) {
        WhitenTopRows(row + 1);
        for (int column = 0; column < completeWords; ++column) {
            lastWord = LoadLittleEndian16(cutRow + 2 * column);
            decoder.Apply(*lastWord, columns[column][row]);
        }
    }
    if (!lastWord) return;
    Pixel color{0, 0, 0, 0};
    decoder.Apply(*lastWord, color);
    for (int column = 0; column < width; ++column) {
        const int lastRow = column >= completeWords ? row : row - 1;
        std::fill_n(columns[column], lastRow + 1, color);
    }
    unreadRows = 0;
}

// Each mask is the low 16 bits of a 4-byte value; one that cannot be read keeps its default.
SixteenBitMasks ReadSixteenBitMasks(std::FILE* file) {
    SixteenBitMasks masks;
    for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
        std::uint8_t upperBytes[2];
        ReadLittleEndian16(file, *mask);
        ReadFully(upperBytes, 2, 1, file);
    }
    return masks;
}

void BmpImage::ResetToFallback() {
    SetSize(1, 1);
    SetBitDepth(1);
}

}  // namespace corvane
