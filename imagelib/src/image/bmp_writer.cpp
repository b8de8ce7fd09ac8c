#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "allocation.h"
#include "bmp_image.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "checked_math.h"
#include "file_replacement.h"
#include "header_fields.h"
#include "nearest_index_memo.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stored_parts.h"
#include "stream.h"

namespace corvane {

namespace {

struct WrittenSizes {
    std::uint32_t pixelBytes;
    std::uint32_t offBits;
    std::uint32_t fileSize;
};

// The sizes a written file declares; none when the file would not fit the 32-bit header fields or
// a row would not fit a row buffer.
std::optional<WrittenSizes> ComputeWrittenSizes(std::int32_t width, std::int32_t height, std::int32_t bitDepth) {
    const std::uint64_t rowBytes = StoredRowBytes(width, bitDepth);
    const auto pixelBytes = CheckedMultiply(rowBytes, static_cast<std::uint64_t>(height));
    if (!pixelBytes || !FitsInt32(rowBytes)) return std::nullopt;
    const std::uint64_t offBits = WrittenTableBytes(bitDepth) + kHeadersBytes;
    const auto fileSize = CheckedAdd(offBits, *pixelBytes);
    if (!fileSize || !FitsUint32(*fileSize)) return std::nullopt;
    return WrittenSizes{static_cast<std::uint32_t>(*pixelBytes), static_cast<std::uint32_t>(offBits),
                        static_cast<std::uint32_t>(*fileSize)};
}

std::int32_t WrittenPelsPerMeter(std::int32_t pelsPerMeter) {
    return pelsPerMeter == 0 ? kDefaultPelsPerMeter : pelsPerMeter;
}

}  // namespace

bool StoreWrittenHeaders(std::int32_t width, std::int32_t height, std::int32_t bitDepth, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter, std::uint8_t (&headers)[kHeadersBytes]) {
    const auto sizes = ComputeWrittenSizes(width, height, bitDepth);
    if (!sizes) return false;
    BmpFileHeader fileHeader;
    fileHeader.bfSize = sizes->fileSize;
    fileHeader.bfOffBits = sizes->offBits;
    BmpInfoHeader infoHeader;
    infoHeader.biSize = kInfoHeaderBytes;
    infoHeader.biWidth = width;
    infoHeader.biHeight = height;
    infoHeader.biBitCount = static_cast<std::uint16_t>(bitDepth);
    infoHeader.biCompression = bitDepth == 16 ? BI_BITFIELDS : BI_RGB;
    infoHeader.biSizeImage = sizes->pixelBytes;
    infoHeader.biXPelsPerMeter = WrittenPelsPerMeter(xPelsPerMeter);
    infoHeader.biYPelsPerMeter = WrittenPelsPerMeter(yPelsPerMeter);
    StoreFileHeader(fileHeader, headers);
    StoreInfoHeader(infoHeader, headers + kFileHeaderBytes);
    return true;
}

bool WriteColorTableEntries(std::FILE* file, const BmpImage& image) {
    const int count = image.ColorCount();
    for (int index = 0; index < count; ++index) {
        const Pixel entry = image.GetColor(index);
        const std::uint8_t bytes[4] = {entry.blue, entry.green, entry.red, entry.alpha};
        if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    }
    return true;
}

bool WriteSixteenBitMasks(std::FILE* file) {
    std::uint8_t maskBytes[12] = {};
    StoreLittleEndian16(maskBytes + 0, kWrittenMasks.red);
    StoreLittleEndian16(maskBytes + 4, kWrittenMasks.green);
    StoreLittleEndian16(maskBytes + 8, kWrittenMasks.blue);
    return std::fwrite(maskBytes, 1, sizeof maskBytes, file) == sizeof maskBytes;
}

bool BmpImage::Save(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    const auto sizes = ComputeWrittenSizes(width, height, bitDepth);
    if (!sizes) return false;
    auto replacement = FileReplacement::Begin(path);
    if (!replacement || !replacement->ReserveLength(sizes->fileSize)) return false;
    UseLargeStreamBuffer(replacement->Stream());
    if (!SaveToStream(replacement->Stream())) return false;
    return replacement->Commit();
}

namespace {

// A missing table is first given the standard colours.
bool WriteColorTable(std::FILE* file, BmpImage& image) {
    if (!image.HasColorTable() && !image.SetBitDepth(image.BitDepth())) return false;
    return WriteColorTableEntries(file, image);
}

// Rows are stored bottom-up.
bool WriteRows(std::FILE* file, const BmpImage& image) {
    const int depth = image.BitDepth();
    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(image.Width(), depth)), image.Height());
    if (!buffer.Allocated()) return false;
    NearestIndexMemo memo(image);
    for (int row = image.Height() - 1; row >= 0;) {
        const int rowCount = std::min(row + 1, buffer.RowsPerBlock());
        EncodeRowBlock(image, depth, buffer.Bytes(), buffer.Block(row, rowCount), &memo);
        if (!buffer.WriteRows(file, rowCount)) return false;
        row -= rowCount;
    }
    return true;
}

}  // namespace

bool BmpImage::SaveToStream(std::FILE* file) {
    std::uint8_t headers[kHeadersBytes];
    if (!StoreWrittenHeaders(width, height, bitDepth, xPelsPerMeter, yPelsPerMeter, headers)) return false;
    if (std::fwrite(headers, 1, sizeof headers, file) != sizeof headers) return false;
    if (bitDepth == 16 && !WriteSixteenBitMasks(file)) return false;
    if (bitDepth <= 8 && !WriteColorTable(file, *this)) return false;
    return WriteRows(file, *this);
}

}  // namespace corvane
