/*
 * Reads the head of a BMP file into an ExactLayout: the headers, masks, colour table and profile
 * placement, the pixel array's size, and how many rows a short file lacks, or else the words of
 * why it is refused. Describe runs its checks in order on the bytes it is given, where any read
 * past them gives zero, and it stops at the first refusal, so the layout keeps every field read up
 * to then. The readers around it fetch those bytes from an open file or a path and turn failed
 * reads into a system error with its message. The noexcept entry points turn any exception into
 * ENOMEM.
 */
#include "exact_head.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "byte_io.h"
#include "file_handle.h"
#include "profile_overlap.h"
#include "stream.h"

namespace corvane {

namespace {

constexpr std::uint32_t kEmbeddedProfile = 0x4D424544;  // "MBED", as the little-endian field reads
constexpr std::uint32_t kLinkedProfile = 0x4C494E4B;    // "LINK"

// The head's bytes, read as the fields the info header of its size holds; zero past them.
class HeadFields {
public:
    // Keeps only the pointer, so the bytes must outlive the object; a read that would end past
    // count gives zero, so a short head reads as zeros.
    HeadFields(const std::uint8_t* headBytes, std::size_t headCount) : bytes(headBytes), count(headCount) {}

    std::uint16_t U16(std::size_t offset) const { return offset + 2 <= count ? LoadLittleEndian16(bytes + offset) : 0; }
    std::uint32_t U32(std::size_t offset) const { return offset + 4 <= count ? LoadLittleEndian32(bytes + offset) : 0; }
    // Reinterprets the 32-bit field, so a negative height stored in it reads back negative.
    std::int32_t S32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    // A field of the info header, from its start; zero when the header is too short to hold it.
    std::uint32_t Info32(std::uint32_t headerSize, std::size_t offset) const {
        // Info header offsets start after the 14-byte file header. For a 16-byte OS/2 header,
        // compression at offset 16 would end at 20, past 16, so it reads as zero.
        return offset + 4 <= headerSize ? U32(14 + offset) : 0;
    }

private:
    const std::uint8_t* bytes;
    std::size_t count;
};

bool IsOs2Header(std::uint32_t size) {
    // Size 12, and every size from 16 to 64 other than 40, 52 and 56, counts as OS/2: 64 is OS/2,
    // 40 is not.
    return size == 12 || (size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56);
}

bool IsKnownHeader(std::uint32_t size) {
    // 108 and 124 are the only known sizes above 64; any other size is refused in Describe with
    // its number.
    return IsOs2Header(size) || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

void ReadDimensions(const HeadFields& fields, ExactLayout& layout) {
    // The 12-byte header stores width and height as unsigned 16-bit fields, so its height is never
    // negative; its table entries take 3 bytes, and compression and image size are not read.
    if (layout.infoHeaderSize == 12) {
        layout.width = fields.U16(18);
        layout.height = fields.U16(20);
        layout.planes = fields.U16(22);
        layout.bitDepth = fields.U16(24);
        layout.tableEntryBytes = 3;
        return;
    }
    const std::uint32_t size = layout.infoHeaderSize;
    // Larger headers hold signed 32-bit dimensions, and MeasurePixels counts rows by the height's
    // magnitude.
    layout.width = fields.S32(18);
    layout.height = fields.S32(22);
    layout.planes = fields.U16(26);
    layout.bitDepth = fields.U16(28);
    // Through Info32, a header too short for these fields gives a compression of 0 and an image
    // size of 0.
    layout.compression = fields.Info32(size, 16);
    layout.imageSize = fields.Info32(size, 20);
}

// The masks a larger info header stores after its first 40 bytes, used or not.
void ReadStoredMasks(const HeadFields& fields, ExactLayout& layout) {
    // Masks are stored from 52 bytes up: a 52-byte header holds 3, and 56, 108 and 124 hold 4.
    if (layout.os2 || layout.infoHeaderSize < 52) return;
    layout.storedMaskCount = layout.infoHeaderSize >= 56 ? 4 : 3;
    // Masks start right after the first 40 info-header bytes, at file byte 54.
    for (int index = 0; index < layout.storedMaskCount; ++index)
        layout.storedMasks[index] = fields.U32(14 + 40 + 4 * static_cast<std::size_t>(index));
}

// Bytes of masks after the info header, where the file declares bit fields.
std::uint32_t ReadMasks(const HeadFields& fields, ExactLayout& layout) {
    ReadStoredMasks(fields, layout);
    const bool bitFields = layout.compression == kCompressionBitFields;
    const bool alphaBitFields = layout.compression == kCompressionAlphaBitFields;
    // An OS/2 header, or any other compression, declares no masks and adds no bytes.
    if (layout.os2 || (!bitFields && !alphaBitFields)) return 0;
    layout.hasMasks = true;
    const std::uint32_t size = layout.infoHeaderSize;
    // Among non-OS/2 headers only the 40-byte one lies below 52. With bit fields its red, green
    // and blue masks are read at bytes 54, 58 and 62, and 12 bytes are returned, or 16 with alpha
    // at 66.
    const bool masksAfterHeader = size < 52;
    const std::size_t first = masksAfterHeader ? 14 + size : 14 + 40;
    layout.redMask = fields.U32(first);
    layout.greenMask = fields.U32(first + 4);
    layout.blueMask = fields.U32(first + 8);
    // A 52-byte header holds no alpha mask; from 56 bytes up there is one, whatever the
    // compression.
    const bool hasAlpha = masksAfterHeader ? alphaBitFields : size >= 56;
    layout.alphaMask = hasAlpha ? fields.U32(first + 12) : 0;
    // Masks inside the header add no bytes before the table.
    if (!masksAfterHeader) return 0;
    return alphaBitFields ? 16 : 12;
}

std::string CompressionRefusal(const ExactLayout& layout) {
    const std::uint32_t value = layout.compression;
    // Each refusal ends with its number, as "CMYK compression (compression 12)".
    const std::string number = " (compression " + std::to_string(value) + ")";
    // Only an OS/2 header gives 3 and 4 these words; otherwise the value falls to the later
    // checks.
    if (layout.os2 && value == 3) return "OS/2 Huffman compression" + number;
    if (layout.os2 && value == 4) return "OS/2 run-length compression at 24 bits (RLE24)" + number;
    if (value == kCompressionJpeg) return "embedded JPEG picture" + number;
    if (value == kCompressionPng) return "embedded PNG picture" + number;
    if (value >= 11 && value <= 13) return "CMYK compression" + number;
    return "unknown compression" + number;
}

// Why the depth and compression do not go together; empty when they do.
std::string DepthRefusal(const ExactLayout& layout) {
    const int depth = layout.bitDepth;
    const std::string bits = std::to_string(depth) + " bits per pixel";
    // Each compression accepts only the depths listed; RLE8 at 4 bits, for one, gives "run-length
    // compression (RLE8) at 4 bits per pixel".
    switch (layout.compression) {
        case kCompressionRgb:
            if (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32 ||
                depth == 64) {
                return "";
            }
            return "depth of " + bits;
        case kCompressionRle8: return depth == 8 ? "" : "run-length compression (RLE8) at " + bits;
        case kCompressionRle4: return depth == 4 ? "" : "run-length compression (RLE4) at " + bits;
        case kCompressionBitFields:
        case kCompressionAlphaBitFields:
            // An OS/2 header holds no masks, so bit-field compression there is refused as a
            // compression, not as a depth.
            if (layout.os2) return CompressionRefusal(layout);
            return depth == 16 || depth == 32 ? "" : "bit fields at " + bits;
        default: return CompressionRefusal(layout);
    }
}

std::string ShapeRefusal(const ExactLayout& layout) {
    const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
    // The lowest int32 has no positive int32 of the same magnitude; it is refused together with a
    // height of 0.
    if (layout.width < 1 || layout.height == 0 || layout.height == std::numeric_limits<std::int32_t>::min())
        return "a width below 1 or a height of 0 (" + size + ")";
    // Run-length rows must be stored bottom-up, so a negative height with run-length compression
    // is refused before anything is measured.
    if (layout.TopDown() && layout.RunLength())
        return "run-length rows stored top-down (height " + std::to_string(layout.height) + ")";
    return "";
}

// Row bytes and the pixel array, or the refusal of a picture no BMP file can hold.
std::string MeasurePixels(ExactLayout& layout) {
    // The magnitude is taken in 64 bits: a height of -10 gives 10 rows.
    const std::uint64_t rows = layout.height < 0 ? -static_cast<std::int64_t>(layout.height) : layout.height;
    // The bytes from the pixel offset to the end of the file, or zero when the offset lies past
    // the end.
    const std::uint64_t available = layout.fileLength - std::min<std::uint64_t>(layout.pixelOffset, layout.fileLength);
    if (layout.RunLength()) {
        // A run-length array is the declared image size capped at what the file holds, or all the
        // bytes left when that size is 0; rows are not counted here.
        layout.pixelBytes = layout.imageSize != 0 ? std::min<std::uint64_t>(layout.imageSize, available) : available;
        return "";
    }
    const std::uint64_t rowBits = static_cast<std::uint64_t>(layout.width) * layout.bitDepth;
    // Rows pad to 4 bytes: a width of 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4 = 12 bytes.
    layout.rowBytes = (rowBits + 31) / 32 * 4;
    // A width up to 2^31 - 1 at 64 bits per pixel can pass 2^32 bytes, and such a row is refused.
    if (layout.rowBytes > std::numeric_limits<std::uint32_t>::max()) {
        return "a stored row of " + std::to_string(layout.rowBytes) + " bytes, beyond what a BMP file can hold";
    }
    layout.pixelBytes = layout.rowBytes * rows;  // below 2^32 x 2^31: no overflow
    // Only whole rows count: with 12-byte rows, 10 rows and 100 bytes available, 8 rows are whole
    // and 2 are missing.
    const std::uint64_t wholeRows = available / layout.rowBytes;
    // The min keeps the count at zero when the file holds more rows than the picture needs.
    layout.missingRows = rows - std::min(rows, wholeRows);
    return "";
}

void ReadTableAndProfile(const HeadFields& fields, ExactLayout& layout, std::uint32_t maskBytes) {
    // The table follows the file header, the info header and any masks after it: 14 + 12 = 26 for
    // a 12-byte header.
    layout.tableOffset = 14 + layout.infoHeaderSize + maskBytes;
    // This counts the entries that fit before the pixels: with pixels at 74 and 3-byte entries,
    // (74 - 26) / 3 = 16, and none fit when the pixels start at or before the table.
    const std::uint32_t room = layout.pixelOffset > layout.tableOffset
                                   ? (layout.pixelOffset - layout.tableOffset) / layout.tableEntryBytes
                                   : 0;
    // The used-colour count at info offset 32 needs a header of at least 36 bytes; a 12-byte
    // header gives 0 and falls back to the depth.
    const std::uint32_t used = layout.infoHeaderSize >= 36 ? fields.Info32(layout.infoHeaderSize, 32) : 0;
    // Depth 4 gives 16 entries; depths above 8 expect no table unless a count is stored.
    const std::uint32_t depthEntries = layout.bitDepth <= 8 ? 1u << layout.bitDepth : 0;
    // Never more entries than fit: a stored count of 0 at depth 4 with room for 16 gives 16, and a
    // stored count of 300 with room for 16 also gives 16.
    layout.tableEntries = std::min(room, used != 0 ? used : depthEntries);
    // Only a 124-byte header places a profile, and its colour space at info offset 56 must name an
    // embedded or a linked one.
    if (layout.infoHeaderSize != 124) return;
    const std::uint32_t colourSpace = fields.Info32(124, 56);
    if (colourSpace != kEmbeddedProfile && colourSpace != kLinkedProfile) return;
    layout.profileOffset = fields.U32(kProfileOffsetField);
    layout.profileBytes = fields.U32(kProfileSizeField);
    // An offset or a size of zero clears both, so a layout holds either a whole profile or none.
    if (layout.profileOffset == 0 || layout.profileBytes == 0) layout.profileOffset = layout.profileBytes = 0;
}

std::string Describe(const HeadFields& fields, std::size_t count, ExactLayout& layout) {
    // With one byte or none the signature check is skipped, and the head is refused below as cut
    // short.
    if (count >= 2 && fields.U16(0) != kBmpSignature) return "no BM signature";
    // 18 bytes reach the info header's size field, which starts at byte 14.
    if (count < 18) return "headers cut short";
    layout.declaredFileLength = fields.U32(2);
    layout.pixelOffset = fields.U32(10);
    layout.infoHeaderSize = fields.U32(14);
    if (!IsKnownHeader(layout.infoHeaderSize))
        return "an info header of " + std::to_string(layout.infoHeaderSize) + " bytes";
    // A known size still needs all its bytes present: a 124-byte header needs 138.
    if (14 + layout.infoHeaderSize > count) return "headers cut short";
    layout.os2 = IsOs2Header(layout.infoHeaderSize);
    ReadDimensions(fields, layout);
    const std::uint32_t maskBytes = ReadMasks(fields, layout);
    // Masks after a 40-byte header must be present too: 54 + 12 = 66 bytes for bit fields.
    if (14 + layout.infoHeaderSize + maskBytes > count) return "headers cut short";
    ReadTableAndProfile(fields, layout, maskBytes);
    // The depth refusal comes first, then the shape refusal; the first non-empty one is returned.
    std::string refusal = DepthRefusal(layout);
    if (refusal.empty()) refusal = ShapeRefusal(layout);
    if (!refusal.empty()) return refusal;
    // Pixels may not begin inside the headers or masks; they may begin inside the table, which
    // then holds fewer entries.
    if (layout.pixelOffset < 14 + layout.infoHeaderSize + maskBytes)
        return "pixels said to start at byte " + std::to_string(layout.pixelOffset) + ", inside the headers";
    refusal = MeasurePixels(layout);
    // A run-length stream's own length is known once it was read.
    if (refusal.empty() && !layout.RunLength()) refusal = ProfileOverlapRefusal(layout, layout.pixelBytes);
    return refusal;
}

}  // namespace

ExactLayout DescribeExactHead(const std::uint8_t* bytes, std::size_t count, std::uint64_t fileLength) {
    ExactLayout layout;
    layout.fileLength = fileLength;
    // The refusal is empty when the head is accepted, and fields read before a refusal stay in the
    // layout.
    layout.refusal = Describe(HeadFields(bytes, count), count, layout);
    return layout;
}

ExactLayout ReadExactLayoutOf(std::FILE* file) {
    ExactLayout layout;
    const std::optional<std::uint64_t> fileLength = RegularFileLength(file);
    // Without a length the file is refused: a failed read with errno set reports that error, and
    // anything else reads "not a regular file".
    if (!fileLength) {
        // A directory opens for reading on some systems; its first read tells what it is.
        std::uint8_t byte = 0;
        // errno is cleared so that a failure records the read's own error.
        errno = 0;
        const bool failed = std::fread(&byte, 1, 1, file) != 1 && std::ferror(file) && errno != 0;
        layout.systemError = failed ? errno : 0;
        layout.refusal = failed ? std::generic_category().message(layout.systemError) : "not a regular file";
        return layout;
    }
    return ReadExactLayoutAt(file, *fileLength);
}

ExactLayout ReadExactLayoutAt(std::FILE* file, std::uint64_t fileLength) {
    std::uint8_t bytes[kExactHeadBytes];
    // At most kExactHeadBytes are read; a shorter file is read whole, and Describe judges the
    // bytes it got.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(fileLength, kExactHeadBytes));
    errno = 0;
    if (!SeekTo(file, 0) || ReadAvailable(bytes, count, file) != count) {
        // A read that fails, or a file that grew shorter than it was a moment ago.
        ExactLayout layout;
        // A short read without a stream error or errno is reported as EIO.
        layout.systemError = std::ferror(file) && errno != 0 ? errno : EIO;
        layout.refusal = std::generic_category().message(layout.systemError);
        return layout;
    }
    return DescribeExactHead(bytes, count, fileLength);
}

ExactLayout DescribeExactLayout(const std::uint8_t* bytes, std::size_t count, std::uint64_t fileLength) noexcept {
    // Describing builds strings, so any exception becomes ENOMEM with an empty refusal.
    try {
        return DescribeExactHead(bytes, count, fileLength);
    } catch (...) {
        ExactLayout layout;  // no memory for the words
        layout.systemError = ENOMEM;
        return layout;
    }
}

ExactLayout ReadExactLayout(const char* path) noexcept {
    try {
        errno = 0;
        // errno is cleared so that a failed open reports its own error.
        const FileHandle file = OpenForReading(path);
        if (file) return ReadExactLayoutOf(file.get());
        ExactLayout layout;
        // An errno of 0, or a path that NamesNoFile judges to name no file, is reported as ENOENT;
        // otherwise the open's errno is kept.
        layout.systemError = errno != 0 && !NamesNoFile(path) ? errno : ENOENT;
        layout.refusal = std::generic_category().message(layout.systemError);
        return layout;
    } catch (...) {
        ExactLayout layout;  // no memory for the words
        layout.systemError = ENOMEM;
        return layout;
    }
}

}  // namespace corvane
