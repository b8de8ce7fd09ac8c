/*
 * Shrinks uncompressed BMP files so that tests can run on small pictures. RowsCanBeCut checks the
 * header, and CutDownPicture copies every byte before the pixel offset as it is. It then rebuilds
 * at most three rows from the start of each stored row. Last, it patches the file size, width,
 * height and, when that field was non-zero, the image size in the copy.
 */
#include "cut_down.h"

#include <algorithm>
#include <cstdlib>

namespace testing_support {

namespace {

constexpr std::int64_t kKeptRows = 3;

// Rows are padded to a multiple of 4 bytes: a width of 5 at 24 bits gives (120 + 31) / 32 * 4 = 16
// bytes.
std::int64_t StoredRowBytes(std::int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Rows are cut only when the file has at least 54 bytes, an info header of 40 bytes or more,
// compression 0 or 3, one of the listed depths, a non-zero width and height, and a pixel offset
// inside the file.
bool RowsCanBeCut(const Bytes& file) {
    if (file.size() < 54) return false;
    const int bitCount = LittleEndian16At(file, 28);
    const std::uint32_t compression = LittleEndian32At(file, 30);
    const bool knownDepth =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // Width and height are read as unsigned numbers here, so the zero tests also cover negative
    // (top-down) heights.
    return LittleEndian32At(file, 14) >= 40 && (compression == 0 || compression == 3) && knownDepth &&
           LittleEndian32At(file, 18) != 0 && LittleEndian32At(file, 22) != 0 &&
           LittleEndian32At(file, 10) <= file.size();
}

void StoreLittleEndian32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index)
        bytes[offset + static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value >> (8 * index));
}

// Keeps the sign: top-down files stay top-down.
std::int32_t CutSide(std::int32_t side, std::int64_t keep) {
    // The size is cut by magnitude and the sign is then put back: a side of -10 with keep 3 gives
    // -3, and a side of 2 gives 2.
    const std::int64_t kept = std::min<std::int64_t>(std::llabs(side), keep);
    return static_cast<std::int32_t>(side < 0 ? -kept : kept);
}

}  // namespace

Bytes CutDownPicture(const Bytes& file) {
    if (!RowsCanBeCut(file)) return file;
    const std::uint32_t offBits = LittleEndian32At(file, 10);
    const auto width = static_cast<std::int32_t>(LittleEndian32At(file, 18));
    const auto height = static_cast<std::int32_t>(LittleEndian32At(file, 22));
    const int bitCount = LittleEndian16At(file, 28);
    // The kept width has the same remainder modulo 4 as the original: width 13 keeps 4 + 1 = 5,
    // while width 3 keeps min(3, 7) = 3.
    const std::int32_t newWidth = CutSide(width, 4 + std::llabs(width) % 4);
    const std::int32_t newHeight = CutSide(height, kKeptRows);

    const std::int64_t oldRowBytes = StoredRowBytes(std::llabs(width), bitCount);
    const std::int64_t newRowBytes = StoredRowBytes(std::llabs(newWidth), bitCount);
    // Only the bytes that hold pixels are copied, and the rest of the new stored row is written as
    // zero. For width 5 at 4 bits, 3 data bytes are copied into a 4-byte row.
    const std::int64_t dataBytes = (std::llabs(newWidth) * bitCount + 7) / 8;
    // RowsCanBeCut has checked that offBits is within the file, so this copy of the headers,
    // tables and gap stays in range.
    Bytes cut(file.begin(), file.begin() + offBits);
    for (std::int64_t row = 0; row < std::llabs(newHeight); ++row) {
        // Source rows are read at the old stride. For a bottom-up file the first stored rows are
        // its bottom rows, and for a top-down file its top rows.
        const std::int64_t rowStart = offBits + row * oldRowBytes;
        for (std::int64_t column = 0; column < newRowBytes; ++column) {
            const std::int64_t source = rowStart + column;
            // Bytes past the end of a short file become zero instead of being read.
            const bool pixelByte = column < dataBytes && source < static_cast<std::int64_t>(file.size());
            cut.push_back(pixelByte ? file[static_cast<std::size_t>(source)] : 0);
        }
    }
    StoreLittleEndian32(cut, 2, static_cast<std::uint32_t>(cut.size()));
    StoreLittleEndian32(cut, 18, static_cast<std::uint32_t>(newWidth));
    StoreLittleEndian32(cut, 22, static_cast<std::uint32_t>(newHeight));
    // An image size of zero stays zero. A non-zero one becomes the size of the new rows, for
    // example 16 * 3 = 48.
    if (LittleEndian32At(file, 34) != 0)
        StoreLittleEndian32(cut, 34, static_cast<std::uint32_t>(newRowBytes * std::llabs(newHeight)));
    return cut;
}

}  // namespace testing_support
