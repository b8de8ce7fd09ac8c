#include "stored_flip.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "CorvaneBMPFlip.h"
#include "allocation.h"
#include "bmp_headers.h"
#include "bmp_image.h"
#include "file_position.h"
#include "file_replacement.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stored_layout.h"
#include "stored_parts.h"
#include "stored_rows.h"

namespace corvane {

namespace {

constexpr std::uint64_t kBlockBytes = 1u << 20;

// What lies in the file besides its rows, read as loading reads it.
struct StoredParts {
    BmpInfoHeader infoHeader;
    StoredLayout layout;
    BmpImage palette;  // 1 by 1, holding the colour table at 1, 4 and 8 bits
    SixteenBitMasks masks;
};

// Reads the headers, the colour table and the masks. False when the headers are refused.
bool ReadStoredParts(std::FILE* input, std::uint64_t fileLength, StoredParts& parts) {
    BmpFileHeader fileHeader;
    bool headersRead = ReadFileHeaderFields(input, fileHeader);
    headersRead = fileHeader.bfType == kBmpSignature && ReadInfoHeaderFields(input, parts.infoHeader) && headersRead;
    parts.layout = DescribeStoredLayout(fileHeader, parts.infoHeader, headersRead, fileLength);
    if (!parts.layout.Accepted()) return false;
    if (parts.layout.complete && parts.layout.bitDepth <= 8 && parts.palette.SetBitDepth(parts.layout.bitDepth) &&
        SeekTo(input, parts.layout.tableOffset)) {
        ReadColorTableEntries(input, parts.layout.tableEntries, parts.palette);
    }
    if (parts.layout.complete && parts.layout.hasMasks && SeekTo(input, kHeadersBytes)) {
        parts.masks = ReadSixteenBitMasks(input);
    }
    return true;
}

// Blocks of stored rows, read from anywhere in the file.
class RowSource {
public:
    RowSource(std::FILE* source, const StoredLayout& storedLayout, int rowsPerBlock)
        : file(source),
          layout(storedLayout),
          bytes(TryAllocateArray<std::uint8_t>(storedLayout.rowBytes * static_cast<std::uint64_t>(rowsPerBlock))) {}
    bool Allocated() const { return bytes != nullptr; }
    // Reads `rowCount` stored rows from stored row `firstRow` (0 is the bottom row) on.
    bool Read(int firstRow, int rowCount) {
        const std::uint64_t offset = layout.pixelOffset + layout.rowBytes * static_cast<std::uint64_t>(firstRow);
        const std::size_t length = static_cast<std::size_t>(layout.rowBytes) * static_cast<std::size_t>(rowCount);
        return SeekTo(file, offset) && std::fread(bytes.get(), 1, length, file) == length;
    }
    const std::uint8_t* Row(int index) const { return bytes.get() + static_cast<std::size_t>(layout.rowBytes) * static_cast<std::size_t>(index); }

private:
    std::FILE* file;
    const StoredLayout& layout;
    std::unique_ptr<std::uint8_t[]> bytes;
};

// The stored rows of the output, block by block from the bottom: a vertical flip takes the block
// its rows mirror from the other end of the file, and at 32 bits the block at the same place too,
// whose alpha bytes stay where they are.
class RowFlipper {
public:
    RowFlipper(std::FILE* input, const StoredLayout& storedLayout, StoredRowConverter& rowConverter, int direction)
        : layout(storedLayout),
          converter(rowConverter),
          vertical(direction == FlipVertical),
          mirrored(direction == FlipHorizontal),
          rowsPerBlock(static_cast<int>(std::clamp<std::uint64_t>(kBlockBytes / storedLayout.rowBytes, 1, static_cast<std::uint64_t>(storedLayout.height)))),
          colors(input, storedLayout, rowsPerBlock),
          alphas(input, storedLayout, vertical && storedLayout.bitDepth == 32 ? rowsPerBlock : 0),
          output(TryAllocateArray<std::uint8_t>(storedLayout.rowBytes * static_cast<std::uint64_t>(rowsPerBlock))) {}

    bool Allocated() const { return colors.Allocated() && output && (alphas.Allocated() || !KeepsAlphaApart()); }

    // Answers the result code: rows that cannot be read fail the input, a failed write the output.
    int WriteRows(std::FILE* target) {
        for (int first = 0; first < layout.height; first += rowsPerBlock) {
            const int count = std::min(rowsPerBlock, layout.height - first);
            if (!ReadBlock(first, count)) return FlipLoadFailed;
            for (int row = 0; row < count; ++row) {
                const std::uint8_t* color = colors.Row(vertical ? count - 1 - row : row);
                const std::uint8_t* alpha = KeepsAlphaApart() ? alphas.Row(row) : color;
                converter.Convert(color, alpha, mirrored, OutputRow(row));
            }
            const std::size_t length = static_cast<std::size_t>(layout.rowBytes) * static_cast<std::size_t>(count);
            if (std::fwrite(output.get(), 1, length, target) != length) return FlipSaveFailed;
        }
        return FlipFinished;
    }

private:
    bool KeepsAlphaApart() const { return vertical && layout.bitDepth == 32; }
    bool ReadBlock(int first, int count) {
        if (!vertical) return colors.Read(first, count);
        return colors.Read(layout.height - first - count, count) && (!KeepsAlphaApart() || alphas.Read(first, count));
    }
    std::uint8_t* OutputRow(int index) { return output.get() + static_cast<std::size_t>(layout.rowBytes) * static_cast<std::size_t>(index); }

    const StoredLayout& layout;
    StoredRowConverter& converter;
    bool vertical;
    bool mirrored;
    int rowsPerBlock;
    RowSource colors;
    RowSource alphas;
    std::unique_ptr<std::uint8_t[]> output;
};

bool WriteTableOrMasks(std::FILE* target, const StoredParts& parts) {
    if (parts.layout.bitDepth <= 8) return WriteColorTableEntries(target, parts.palette);
    if (parts.layout.bitDepth == 16) return WriteSixteenBitMasks(target);
    return true;
}

}  // namespace

std::optional<int> FlipStoredRows(std::FILE* input, const char* outputPath, int direction) {
    const auto fileLength = input ? RegularFileLength(input) : std::nullopt;
    if (!fileLength) return std::nullopt;
    StoredParts parts;
    if (!ReadStoredParts(input, *fileLength, parts)) return FlipLoadFailed;
    if (!parts.layout.complete) return std::nullopt;

    const StoredLayout& layout = parts.layout;
    std::uint8_t headers[kHeadersBytes];
    if (!StoreWrittenHeaders(layout.width, layout.height, layout.bitDepth, parts.infoHeader.biXPelsPerMeter,
                             parts.infoHeader.biYPelsPerMeter, headers)) {
        return FlipSaveFailed;
    }
    if (outputPath == nullptr || *outputPath == '\0') return FlipSaveFailed;

    auto converter = StoredRowConverter::Create(layout, parts.palette, parts.masks);
    if (!converter) return std::nullopt;
    RowFlipper flipper(input, layout, *converter, direction);
    if (!flipper.Allocated()) return std::nullopt;
    // The input is read while the output is written, so a regular output is never written in place:
    // it may be the input itself.
    auto replacement = FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::OnlyNonRegularTargets);
    if (!replacement) return std::nullopt;

    std::FILE* target = replacement->Stream();
    if (std::fwrite(headers, 1, sizeof headers, target) != sizeof headers || !WriteTableOrMasks(target, parts)) {
        return FlipSaveFailed;
    }
    const int result = flipper.WriteRows(target);
    if (result != FlipFinished) return result;
    return replacement->Commit() ? FlipFinished : FlipSaveFailed;
}

}  // namespace corvane
