#include <algorithm>
#include <cstdint>
#include <memory>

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
        return ReadSixteenBitRows(file, masks, unreadRows);
    }
    if (colorTable) {
        SkipTo(file, position, layout.tableOffset);
        ReadColorTableEntries(file, layout.tableEntries, *this);
        position = layout.tableOffset + 4 * static_cast<std::uint64_t>(layout.tableEntries);
    }
    SkipTo(file, position, layout.pixelOffset);
    return ReadRows(file, unreadRows);
}

void ReadColorTableEntries(std::FILE* file, int count, BmpImage& image) {
    for (int index = 0; index < count; ++index) {
        std::uint8_t entry[4];
        if (ReadFully(entry, 4, 1, file)) image.SetColor(index, Pixel{entry[0], entry[1], entry[2], entry[3]});
    }
    for (int index = count; index < image.ColorCount(); ++index) image.SetColor(index, kWhite);
}

// Rows are stored bottom-up. Reading stops at the first row the file does not hold completely;
// that row and the rows above it are left unread.
bool BmpImage::ReadRows(std::FILE* file, int& unreadRows) {
    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(width, bitDepth)), height);
    if (!buffer.Allocated()) return false;
    for (int row = height - 1; row >= 0;) {
        const int wanted = row + 1 < buffer.RowsPerBlock() ? row + 1 : buffer.RowsPerBlock();
        std::size_t partialBytes = 0;
        const int completeRows = buffer.ReadRows(file, wanted, partialBytes);
        if (completeRows > 0) DecodeRowBlock(buffer.Bytes(), buffer.Block(row, completeRows));
        row -= completeRows;
        unreadRows = row + 1;
        if (completeRows < wanted) break;
    }
    return true;
}

void BmpImage::ResetToFallback() {
    SetSize(1, 1);
    SetBitDepth(1);
}

}  // namespace corvane
