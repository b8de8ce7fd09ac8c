/*
 * Reads the head of a BMP file (headers, then the colour table or 16-bit masks), and builds and
 * writes the head that a save produces. ReadFileHead reads the headers, stops when their layout is
 * refused, sizes the palette for the depth and then reads the table or masks. On the writing side,
 * ComputeWrittenSizes derives the pixel bytes, pixel offset and file size and refuses any of them
 * that does not fit 32 bits. StoreWrittenHeaders uses these to fill the 54 header bytes, and
 * WriteFileHead writes them followed by the masks or the depth's whole colour table. HeadEnd gives
 * the offset where the table or masks end.
 */
#include "file_head.h"

#include "bmp_layout.h"
#include "byte_io.h"
#include "checked_math.h"
#include "header_fields.h"

namespace corvane {

namespace {

constexpr std::uint64_t kMaskBytes = 12;  // three 4-byte masks

bool ReadColorTableEntries(std::FILE* file, int count, Palette& palette) {
    // A failed entry read leaves that palette entry unchanged; the stream's error state is checked
    // once at the end instead.
    for (int index = 0; index < count; ++index) {
        std::uint8_t entry[4];
        if (ReadFully(entry, 4, 1, file)) palette.Set(index, Pixel{entry[0], entry[1], entry[2], entry[3]});
    }
    // Entries the file does not list, up to the palette's count, become white.
    for (int index = count; index < palette.Count(); ++index) palette.Set(index, kWhite);
    return !ReadFailed(file);
}

bool ReadSixteenBitMasks(std::FILE* file, SixteenBitMasks& masks) {
    // Each mask takes 4 bytes in the file; only its low 16 bits are kept, and the upper two bytes
    // are read and dropped.
    for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
        std::uint8_t upperBytes[2];
        ReadLittleEndian16(file, *mask);
        ReadFully(upperBytes, 2, 1, file);
    }
    return !ReadFailed(file);
}

struct WrittenSizes {
    std::uint32_t pixelBytes;
    std::uint32_t offBits;
    std::uint32_t fileSize;
};

std::optional<WrittenSizes> ComputeWrittenSizes(std::int32_t width, std::int32_t height, std::int32_t bitDepth) {
    const auto fileSize = WrittenFileBytes(width, height, bitDepth);
    // Refused when the file size exceeds 32 bits or a stored row exceeds int32; 2×2 pixels at 24
    // bits give rows of 6 bytes padded to 8, 16 pixel bytes, offset 54 and a file of 70 bytes.
    if (!fileSize || !FitsUint32(*fileSize) || !FitsInt32(StoredRowBytes(width, bitDepth))) return std::nullopt;
    const std::uint64_t offBits = WrittenTableBytes(bitDepth) + kHeadersBytes;
    return WrittenSizes{static_cast<std::uint32_t>(*fileSize - offBits), static_cast<std::uint32_t>(offBits),
                        static_cast<std::uint32_t>(*fileSize)};
}

std::int32_t WrittenPelsPerMeter(std::int32_t pelsPerMeter) {
    // A zero resolution is written as the default one.
    return pelsPerMeter == 0 ? kDefaultPelsPerMeter : pelsPerMeter;
}

// Every entry of the depth's colour table (2, 16 or 256 of them) as blue, green, red, alpha.
bool WriteColorTable(std::FILE* file, int bitDepth, std::span<const Pixel> table) {
    // Writes nothing unless the table holds exactly 2^bitDepth entries; 1 bit needs 2.
    if (table.size() != std::size_t{1} << bitDepth) return false;
    for (const Pixel& entry : table) {
        const std::uint8_t bytes[4] = {entry.blue, entry.green, entry.red, entry.alpha};
        if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
    }
    return true;
}

bool WriteSixteenBitMasks(std::FILE* file) {
    // The 12 bytes start as zero, so each mask's 16 bits go at offsets 0, 4 and 8 and its upper
    // two bytes stay zero.
    std::uint8_t maskBytes[kMaskBytes] = {};
    StoreLittleEndian16(maskBytes + 0, kWrittenMasks.red);
    StoreLittleEndian16(maskBytes + 4, kWrittenMasks.green);
    StoreLittleEndian16(maskBytes + 8, kWrittenMasks.blue);
    return std::fwrite(maskBytes, 1, sizeof maskBytes, file) == sizeof maskBytes;
}

}  // namespace

StoredHeaders ReadStoredHeaders(std::FILE* file, std::optional<std::uint64_t> fileLength) {
    StoredHeaders headers;
    headers.complete = ReadFileHeaderFields(file, headers.fileHeader);
    // The info header is read only when the signature matches; otherwise it keeps its defaults and
    // the layout is built from the file header alone.
    if (headers.fileHeader.bfType == kBmpSignature) {
        headers.complete &= ReadInfoHeaderFields(file, headers.infoHeader);
    }
    // A stream error also marks the headers incomplete.
    headers.readFailed = ReadFailed(file);
    headers.complete &= !headers.readFailed;
    headers.layout = DescribeStoredLayout(headers.fileHeader, headers.infoHeader, headers.complete, fileLength);
    return headers;
}

bool ReadTableOrMasks(std::FILE* file, const StoredLayout& layout, Palette& palette, SixteenBitMasks& masks) {
    // Masks are reset first, so layouts without masks never carry values from an earlier read.
    masks = SixteenBitMasks{};
    if (layout.hasMasks) return ReadSixteenBitMasks(file, masks);
    if (layout.bitDepth > 8) return true;
    // The table is read at `tableOffset`, after moving there from the end of the 54 header bytes.
    return SkipTo(file, kHeadersBytes, layout.tableOffset) && ReadColorTableEntries(file, layout.tableEntries, palette);
}

std::uint64_t HeadEnd(const StoredLayout& layout) {
    // Masks end 12 bytes after the headers, at 66; a table of 256 entries at offset 54 ends at 54
    // + 1024 = 1078.
    if (layout.hasMasks) return kHeadersBytes + kMaskBytes;
    if (layout.bitDepth <= 8) return layout.tableOffset + 4 * static_cast<std::uint64_t>(layout.tableEntries);
    return kHeadersBytes;
}

HeadReading ReadFileHead(std::FILE* file, std::optional<std::uint64_t> fileLength, FileHead& head) {
    head.headers = ReadStoredHeaders(file, fileLength);
    const StoredLayout& layout = head.headers.layout;
    if (!layout.Accepted()) return HeadReading::Refused;
    // Sizes the palette for the depth; failure here can only be lack of memory.
    if (!head.palette.Reset(layout.bitDepth)) return HeadReading::NoMemory;
    return ReadTableOrMasks(file, layout, head.palette, head.masks) ? HeadReading::Read : HeadReading::ReadFailed;
}

std::optional<std::uint32_t> WrittenFileLength(std::int32_t width, std::int32_t height, std::int32_t bitDepth) {
    const auto sizes = ComputeWrittenSizes(width, height, bitDepth);
    if (!sizes) return std::nullopt;
    return sizes->fileSize;
}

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
    // 16-bit files are written with bit-field compression, since WriteFileHead puts masks after
    // the headers.
    infoHeader.biCompression = bitDepth == 16 ? kCompressionBitFields : kCompressionRgb;
    infoHeader.biSizeImage = sizes->pixelBytes;
    infoHeader.biXPelsPerMeter = WrittenPelsPerMeter(xPelsPerMeter);
    infoHeader.biYPelsPerMeter = WrittenPelsPerMeter(yPelsPerMeter);
    StoreFileHeader(fileHeader, headers);
    StoreInfoHeader(infoHeader, headers + kFileHeaderBytes);
    return true;
}

bool WriteFileHead(std::FILE* file, const std::uint8_t (&headers)[kHeadersBytes], int bitDepth,
                   std::span<const Pixel> table) {
    // The 54 header bytes come first, then the masks at 16 bits or the whole table at 1, 4 or 8
    // bits; 24 and 32 bits add nothing.
    if (std::fwrite(headers, 1, sizeof headers, file) != sizeof headers) return false;
    if (bitDepth == 16) return WriteSixteenBitMasks(file);
    if (bitDepth <= 8) return WriteColorTable(file, bitDepth, table);
    return true;
}

}  // namespace corvane
