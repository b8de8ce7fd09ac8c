/*
 * Judges a BMP file's two headers and, for accepted ones, works out where the colour table or
 * masks, the rows and the end of the pixel data lie; DescribeRefusal turns a refusal into readable
 * text. DescribeStoredLayout copies the header fields and runs HeaderRefusal's ordered checks.
 * Only for accepted headers does it go on to compute the row size, the placement and completeness.
 * Offsets come from biSize and from bfOffBits read as signed, and the max and clamp steps keep the
 * table and rows from starting before byte 54.
 */
#include <algorithm>

#include <corvane/file_check.h>
#include <corvane/pixel_limit.h>

#include "bmp_layout.h"
#include "checked_math.h"

namespace corvane {

namespace {

constexpr std::uint32_t kOs2CoreHeaderBytes = 12;
constexpr std::uint32_t kOs2LongHeaderBytes = 64;

bool IsSupportedDepth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// The run-length values are tested before the upper bound so they get a refusal of their own. Bit
// fields pass at 16 bits alone, so PlaceRows never sees masks at any other depth.
LayoutRefusal CompressionRefusal(const BmpInfoHeader& info) {
    if (info.biCompression == kCompressionRle8 || info.biCompression == kCompressionRle4)
        return LayoutRefusal::RunLengthCompression;
    if (info.biCompression > kCompressionBitFields) return LayoutRefusal::UnknownCompression;
    if (info.biCompression == kCompressionBitFields && info.biBitCount != 16)
        return LayoutRefusal::BitFieldsAtOtherDepth;
    return LayoutRefusal::None;
}

// The checks run in this order, and the first one that fails names the refusal. A file without the
// signature is refused as such even when its headers are also cut short, and the compression is
// judged before the depth.
LayoutRefusal HeaderRefusal(const BmpFileHeader& fileHeader, const BmpInfoHeader& info, bool headersComplete) {
    if (fileHeader.bfType != kBmpSignature) return LayoutRefusal::NoSignature;
    if (!headersComplete) return LayoutRefusal::HeadersCutShort;
    // A 12-byte header gets past this check.
    if (info.biSize < kInfoHeaderBytes && info.biSize != kOs2CoreHeaderBytes) return LayoutRefusal::ShortInfoHeader;
    if (const LayoutRefusal compression = CompressionRefusal(info); compression != LayoutRefusal::None)
        return compression;
    if (!IsSupportedDepth(info.biBitCount)) return LayoutRefusal::UnsupportedDepth;
    if (info.biHeight < 0) return LayoutRefusal::TopDownRows;
    if (info.biWidth < 1 || info.biHeight < 1) return LayoutRefusal::EmptyPicture;
    // The row size is tested before the pixel count, so a very wide picture is refused as
    // RowTooLarge even when the pixel limit would also refuse it.
    if (!FitsInt32(StoredRowBytes(info.biWidth, info.biBitCount))) return LayoutRefusal::RowTooLarge;
    // Both factors are at least 1 and below 2^31 here, so the 64-bit product cannot overflow.
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.biWidth) * static_cast<std::uint64_t>(info.biHeight);
    if (!WithinPixelLimit(pixels)) return LayoutRefusal::AbovePixelLimit;
    return LayoutRefusal::None;
}

// bfOffBits as the signed 32-bit value the layout arithmetic uses: an offset of 2 GiB or more
// counts as negative and so places nothing.
std::int64_t SignedOffBits(const BmpFileHeader& header) { return static_cast<std::int32_t>(header.bfOffBits); }

// Files normally keep the colour table right after the info header, however long that header is;
// an info header size that is too small or runs past the pixel data is not trusted and the table
// is looked for after the 40 bytes every header has.
std::int64_t ColorTableOffset(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader) {
    const std::int64_t afterInfoHeader = kFileHeaderBytes + static_cast<std::int64_t>(infoHeader.biSize);
    // Example: biSize 108 with bfOffBits 1146 gives 122, and biSize 40 gives 54. biSize 12, or an
    // offset of 2 GiB or more that reads as negative, falls back to 54.
    if (infoHeader.biSize >= kInfoHeaderBytes && afterInfoHeader <= SignedOffBits(fileHeader)) return afterInfoHeader;
    return kHeadersBytes;
}

// The table holds the entries that fit between its start and bfOffBits, at most the depth's count;
// rows start at bfOffBits, or right after the stored entries when bfOffBits points inside them.
void PlaceColorTable(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader, StoredLayout& layout) {
    const std::int64_t tableOffset = ColorTableOffset(fileHeader, infoHeader);
    const std::int64_t depthEntries = std::int64_t{1} << layout.bitDepth;
    const std::int64_t entries =
        std::clamp<std::int64_t>((SignedOffBits(fileHeader) - tableOffset) / 4, 0, depthEntries);
    layout.tableOffset = static_cast<std::uint64_t>(tableOffset);
    layout.tableEntries = static_cast<int>(entries);
    // Taking the max keeps the rows from starting before the end of the entries counted as stored.
    layout.pixelOffset = static_cast<std::uint64_t>(std::max(tableOffset + 4 * entries, SignedOffBits(fileHeader)));
}

void PlaceRows(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader, StoredLayout& layout) {
    if (layout.bitDepth <= 8) {
        PlaceColorTable(fileHeader, infoHeader, layout);
    } else {
        // Only 16-bit files reach this point with bit fields, so the masks fill 12 bytes after the
        // 54 header bytes. Rows then start at 66, or at bfOffBits when that lies further on.
        layout.hasMasks = layout.compression == kCompressionBitFields;
        const std::int64_t afterMasks = kHeadersBytes + (layout.hasMasks ? 12 : 0);
        layout.pixelOffset = static_cast<std::uint64_t>(std::max(afterMasks, SignedOffBits(fileHeader)));
    }
    // Either step may overflow 64 bits. pixelEnd then stays unset, and the layout cannot count as
    // complete.
    const auto pixelBytes = CheckedMultiply(layout.rowBytes, static_cast<std::uint64_t>(layout.height));
    if (pixelBytes) layout.pixelEnd = CheckedAdd(layout.pixelOffset, *pixelBytes);
}

}  // namespace

StoredLayout DescribeStoredLayout(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader,
                                  bool headersComplete, std::optional<std::uint64_t> fileLength) {
    StoredLayout layout;
    layout.infoHeaderSize = infoHeader.biSize;
    layout.bitDepth = infoHeader.biBitCount;
    layout.compression = infoHeader.biCompression;
    layout.width = infoHeader.biWidth;
    layout.height = infoHeader.biHeight;
    layout.refusal = HeaderRefusal(fileHeader, infoHeader, headersComplete);
    // A refused layout carries only the copied header fields; the row size and offsets keep their
    // defaults.
    if (!layout.Accepted()) return layout;
    layout.rowBytes = StoredRowBytes(layout.width, layout.bitDepth);
    PlaceRows(fileHeader, infoHeader, layout);
    // Without a known file length the layout is never complete, even when the rows would fit.
    layout.complete = fileLength && layout.pixelEnd && *layout.pixelEnd <= *fileLength;
    return layout;
}

namespace {

// A header shorter than 40 bytes puts other bytes (colour table, pixels) where the 40-byte fields
// are read, so whatever those fields say is not what the file holds.
std::string DescribeShortInfoHeader(std::uint32_t size) {
    if (size == kOs2CoreHeaderBytes) return "OS/2 1.x header of 12 bytes (headers of 40 bytes or more are read)";
    return "info header of " + std::to_string(size) + " bytes (headers of 40 bytes or more are read)";
}

// Compression values that other header versions give a meaning of their own.
std::string DescribeOtherCompression(const StoredLayout& layout) {
    const std::string value = " (compression " + std::to_string(layout.compression) + ")";
    // A 64-byte header gives the bit-fields value and the value 4 meanings of their own, so those
    // tests come before the general reading of 4.
    const bool os2Header = layout.infoHeaderSize == kOs2LongHeaderBytes;
    if (os2Header && layout.compression == kCompressionBitFields) return "OS/2 Huffman 1D compression" + value;
    if (os2Header && layout.compression == 4) return "OS/2 24-bit run-length compression (RLE24)" + value;
    if (layout.compression == 4) return "embedded JPEG picture" + value;
    if (layout.compression == 5) return "embedded PNG picture" + value;
    if (layout.compression == 6) return "bit fields with alpha" + value;
    // Any other value is named only by its number.
    return "unknown compression " + std::to_string(layout.compression);
}

// These are the refusals drawn from the info header's fields; a missing signature or cut-short
// headers say nothing about those fields.
bool NamesHeaderContents(LayoutRefusal refusal) {
    return refusal != LayoutRefusal::None && refusal != LayoutRefusal::NoSignature &&
           refusal != LayoutRefusal::HeadersCutShort;
}

}  // namespace

std::string DescribeRefusal(const StoredLayout& layout) {
    // For such refusals a header under 40 bytes is reported first, because the fields behind the
    // refusal were read from bytes that are not part of that header.
    if (NamesHeaderContents(layout.refusal) && layout.infoHeaderSize < kInfoHeaderBytes) {
        return DescribeShortInfoHeader(layout.infoHeaderSize);
    }
    // A 64-byte header with the bit-fields value is refused as bit fields at the wrong depth, but
    // the value means another compression under that header, so that compression is what gets
    // named.
    if (layout.refusal == LayoutRefusal::BitFieldsAtOtherDepth && layout.infoHeaderSize == kOs2LongHeaderBytes) {
        return DescribeOtherCompression(layout);
    }
    // The size text is built up front for the cases that quote it, for example "640 x 480".
    const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
    switch (layout.refusal) {
        case LayoutRefusal::None: return "";
        case LayoutRefusal::NoSignature: return "no BM signature";
        case LayoutRefusal::HeadersCutShort: return "headers cut short";
        case LayoutRefusal::ShortInfoHeader: return DescribeShortInfoHeader(layout.infoHeaderSize);
        case LayoutRefusal::RunLengthCompression:
            return std::string("run-length compression (") +
                   (layout.compression == kCompressionRle8 ? "RLE8" : "RLE4") + ")";
        case LayoutRefusal::UnknownCompression: return DescribeOtherCompression(layout);
        case LayoutRefusal::BitFieldsAtOtherDepth:
            return "bit fields at " + std::to_string(layout.bitDepth) + " bits per pixel (read at 16 bits only)";
        case LayoutRefusal::UnsupportedDepth:
            return "depth of " + std::to_string(layout.bitDepth) + " bits per pixel (1, 4, 8, 16, 24 and 32 are read)";
        case LayoutRefusal::TopDownRows: return "top-down rows (height " + std::to_string(layout.height) + ")";
        case LayoutRefusal::EmptyPicture: return "a width or height below 1 (" + size + ")";
        case LayoutRefusal::RowTooLarge: return "stored rows larger than 2 GiB (" + size + ")";
        case LayoutRefusal::AbovePixelLimit: return "more pixels than the pixel limit allows (" + size + ")";
        // HeaderRefusal produces neither CutShort nor MirrorTooLarge; their text sits here with
        // the rest.
        case LayoutRefusal::CutShort: return "rows missing";
        case LayoutRefusal::MirrorTooLarge: return "a mirror larger than a BMP file holds (" + size + ")";
    }
    // Reached for a refusal value outside the named cases.
    return "";
}

}  // namespace corvane
