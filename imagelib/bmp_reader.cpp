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

namespace corvane {

namespace {

bool IsSupportedDepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Run-length compression and every unknown value are refused; bit fields only at 16 bits.
bool IsAcceptedCompression(const BmpInfoHeader& info) {
    if (info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4) return false;
    if (info.biCompression > BI_BITFIELDS) return false;
    return info.biCompression != BI_BITFIELDS || info.biBitCount == 16;
}

// bfOffBits as the signed 32-bit value the layout arithmetic uses: an offset of 2 GiB or more
// counts as negative and so places nothing.
std::int64_t SignedOffBits(const BmpFileHeader& header) {
    return static_cast<std::int32_t>(header.bfOffBits);
}

// Where the colour table starts. Files normally keep it right after the info header, however long
// that header is; an info header size that is too small or runs past the pixel data is not trusted
// and the table is looked for after the 40 bytes every header has.
std::int64_t ColorTableOffset(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader) {
    const std::int64_t afterInfoHeader = kFileHeaderBytes + static_cast<std::int64_t>(infoHeader.biSize);
    if (infoHeader.biSize >= kInfoHeaderBytes && afterInfoHeader <= SignedOffBits(fileHeader)) return afterInfoHeader;
    return kHeadersBytes;
}

std::uint64_t NonNegative(std::int64_t value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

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
    if (!IsAcceptedCompression(infoHeader) || !IsSupportedDepth(infoHeader.biBitCount)) return false;
    if (!SetBitDepth(infoHeader.biBitCount)) return false;
    if (infoHeader.biWidth < 1 || infoHeader.biHeight < 1) return false;
    if (!FitsInt32(StoredRowBytes(infoHeader.biWidth, bitDepth))) return false;
    // Every pixel is white until the file sets it; the grid is whitened only where it does not.
    if (!ReplaceGrid(infoHeader.biWidth, infoHeader.biHeight)) return false;
    int unreadRows = height;
    if (!ReadPixels(file, fileHeader, infoHeader, unreadRows)) return false;
    WhitenTopRows(unreadRows);
    return true;
}

bool BmpImage::ReadPixels(std::FILE* file, const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader,
                          int& unreadRows) {
    if (bitDepth == 16) {
        const std::int64_t masksBytes = infoHeader.biCompression == BI_BITFIELDS ? 12 : 0;
        const std::uint64_t gap = NonNegative(SignedOffBits(fileHeader) - kHeadersBytes - masksBytes);
        return ReadSixteenBitRows(file, infoHeader.biCompression, gap, unreadRows);
    }
    std::int64_t tableEnd = kHeadersBytes;
    if (colorTable) {
        const std::int64_t tableOffset = ColorTableOffset(fileHeader, infoHeader);
        SkipBytes(file, NonNegative(tableOffset - kHeadersBytes));
        ReadColorTable(file, SignedOffBits(fileHeader) - tableOffset);
        tableEnd = tableOffset + 4 * static_cast<std::int64_t>(ColorCount());
    }
    SkipBytes(file, NonNegative(SignedOffBits(fileHeader) - tableEnd));
    return ReadRows(file, unreadRows);
}

// Reads as many entries as `tableBytes` holds, at most the table's size; entries the file does not
// store become white. An entry whose read fails keeps its standard colour.
void BmpImage::ReadColorTable(std::FILE* file, std::int64_t tableBytes) {
    const int count = static_cast<int>(std::clamp<std::int64_t>(tableBytes / 4, 0, ColorCount()));
    for (int index = 0; index < count; ++index) {
        std::uint8_t entry[4];
        if (ReadFully(entry, 4, 1, file)) colorTable[index] = Pixel{entry[0], entry[1], entry[2], entry[3]};
    }
    for (int index = count; index < ColorCount(); ++index) SetColor(index, kWhite);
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
