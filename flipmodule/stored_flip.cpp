#include "stored_flip.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "CorvaneBMPFlip.h"
#include "allocation.h"
#include "bmp_image.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "file_position.h"
#include "file_replacement.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stored_layout.h"
#include "stored_parts.h"
#include "stored_rows.h"

namespace corvane {

namespace {

constexpr std::uint64_t kBlockBytes = 1u << 18;

// What lies in the file besides its rows, read as loading reads it.
struct StoredParts {
    BmpInfoHeader infoHeader;
    StoredLayout layout;
    BmpImage palette;  // 1 by 1, holding the colour table at 1, 4 and 8 bits
    SixteenBitMasks masks;
    bool tableAndMasksRead = true;
};

// Reads the headers, the colour table and the masks. False when the headers are refused or a read fails;
// `tableAndMasksRead` false when memory for the table or a seek failed.
bool ReadStoredParts(std::FILE* input, std::uint64_t fileLength, StoredParts& parts) {
    const StoredHeaders headers = ReadStoredHeaders(input, fileLength);
    parts.infoHeader = headers.infoHeader;
    parts.layout = headers.layout;
    if (!parts.layout.Accepted()) return false;
    if (!parts.layout.complete) return true;
    if (parts.layout.bitDepth <= 8) {
        parts.tableAndMasksRead =
            parts.palette.SetBitDepth(parts.layout.bitDepth) && SeekTo(input, parts.layout.tableOffset);
        if (parts.tableAndMasksRead && !ReadColorTableEntries(input, parts.layout.tableEntries, parts.palette))
            return false;
    }
    if (parts.layout.hasMasks) {
        parts.tableAndMasksRead = SeekTo(input, kHeadersBytes);
        if (parts.tableAndMasksRead && !ReadSixteenBitMasks(input, parts.masks)) return false;
    }
    return true;
}

// Blocks of stored rows, read from anywhere in the file. The buffer has a few bytes of room after
// its last row, which the row converter may read past a row's last pixel.
class RowSource {
public:
    RowSource(std::FILE* input, const StoredLayout& fileLayout, int rowsPerBlock)
        : file(input),
          layout(fileLayout),
          bytes(TryAllocateArray<std::uint8_t>(BlockBytes(fileLayout, rowsPerBlock) + 4)) {}
    bool Allocated() const { return bytes != nullptr; }
    // Reads `rowCount` stored rows from stored row `firstRow` (0 is the bottom row) on.
    bool Read(int firstRow, int rowCount) {
        const std::uint64_t offset = layout.pixelOffset + layout.rowBytes * static_cast<std::uint64_t>(firstRow);
        const std::size_t length = BlockBytes(layout, rowCount);
        return SeekTo(file, offset) && ReadAvailable(bytes.get(), length, file) == length;
    }
    const std::uint8_t* Row(int index) const { return bytes.get() + BlockBytes(layout, index); }

    static std::size_t BlockBytes(const StoredLayout& fileLayout, int rowCount) {
        return static_cast<std::size_t>(fileLayout.rowBytes) * static_cast<std::size_t>(rowCount);
    }

private:
    std::FILE* file;
    const StoredLayout& layout;
    std::unique_ptr<std::uint8_t[]> bytes;
};

// Writes the output's stored rows, a block at a time. Answers the result code: rows that cannot be
// read fail the input, a failed write the output.
class RowFlipper {
public:
    RowFlipper(std::FILE* input, const StoredLayout& fileLayout, StoredRowConverter& rowConverter, int direction)
        : layout(fileLayout),
          converter(rowConverter),
          vertical(direction == FlipVertical),
          mirrored(direction == FlipHorizontal),
          rowsPerBlock(static_cast<int>(std::clamp<std::uint64_t>(kBlockBytes / fileLayout.rowBytes, 1,
                                                                  static_cast<std::uint64_t>(fileLayout.height)))),
          first(input, fileLayout, rowsPerBlock),
          second(input, fileLayout, KeepsAlphaApart() ? rowsPerBlock : 0),
          output(TryAllocateArray<std::uint8_t>(RowSource::BlockBytes(fileLayout, rowsPerBlock))) {}

    bool Allocated() const { return first.Allocated() && output && (second.Allocated() || !KeepsAlphaApart()); }

    // `rowsOffset` is where the rows start in the output; a target that can seek lets a 32-bit
    // vertical flip read each row once.
    int WriteRows(std::FILE* target, std::uint64_t rowsOffset, bool targetCanSeek) {
        if (KeepsAlphaApart() && targetCanSeek) return WriteMirroredPairs(target, rowsOffset);
        for (int firstRow = 0; firstRow < layout.height; firstRow += rowsPerBlock) {
            const int count = std::min(rowsPerBlock, layout.height - firstRow);
            if (!ReadInOrder(firstRow, count)) return FlipLoadFailed;
            for (int row = 0; row < count; ++row) {
                const std::uint8_t* color = first.Row(vertical ? count - 1 - row : row);
                converter.Convert(color, KeepsAlphaApart() ? second.Row(row) : color, mirrored, OutputRow(row));
            }
            if (!WriteBlock(target, count)) return FlipSaveFailed;
        }
        return FlipFinished;
    }

private:
    // At 32 bits a vertical flip moves the colours while each position keeps its own alpha byte, so
    // each output row needs two input rows.
    bool KeepsAlphaApart() const { return vertical && layout.bitDepth == 32; }

    // The block of output rows from `firstRow` on mirrors the block at the other end of the file;
    // at 32 bits the block at the same place gives the alpha bytes.
    bool ReadInOrder(int firstRow, int count) {
        if (!vertical) return first.Read(firstRow, count);
        return first.Read(layout.height - firstRow - count, count) &&
               (!KeepsAlphaApart() || second.Read(firstRow, count));
    }

    // Output rows r and height - 1 - r are made of the same two input rows: a block from the bottom
    // and its mirror block from the top are read once and give both output blocks. In the middle the
    // two blocks may share a row, which is then written twice, the same both times.
    int WriteMirroredPairs(std::FILE* target, std::uint64_t rowsOffset) {
        for (int bottom = 0; 2 * bottom < layout.height; bottom += rowsPerBlock) {
            const int count = std::min(rowsPerBlock, (layout.height - 2 * bottom + 1) / 2);
            const int top = layout.height - bottom - count;
            if (!first.Read(bottom, count) || !second.Read(top, count)) return FlipLoadFailed;
            for (int row = 0; row < count; ++row)
                converter.Convert(second.Row(count - 1 - row), first.Row(row), false, OutputRow(row));
            if (!WriteBlockAt(target, rowsOffset, bottom, count)) return FlipSaveFailed;
            for (int row = 0; row < count; ++row)
                converter.Convert(first.Row(count - 1 - row), second.Row(row), false, OutputRow(row));
            if (!WriteBlockAt(target, rowsOffset, top, count)) return FlipSaveFailed;
        }
        return FlipFinished;
    }

    bool WriteBlock(std::FILE* target, int count) {
        const std::size_t length = RowSource::BlockBytes(layout, count);
        return std::fwrite(output.get(), 1, length, target) == length;
    }
    bool WriteBlockAt(std::FILE* target, std::uint64_t rowsOffset, int firstRow, int count) {
        return SeekTo(target, rowsOffset + layout.rowBytes * static_cast<std::uint64_t>(firstRow)) &&
               WriteBlock(target, count);
    }
    std::uint8_t* OutputRow(int index) { return output.get() + RowSource::BlockBytes(layout, index); }

    const StoredLayout& layout;
    StoredRowConverter& converter;
    bool vertical;
    bool mirrored;
    int rowsPerBlock;
    RowSource first;   // the rows read in order, or the bottom block of a pair
    RowSource second;  // the alpha rows of a 32-bit vertical flip, or the top block of a pair
    std::unique_ptr<std::uint8_t[]> output;
};

bool WriteTableOrMasks(std::FILE* target, const StoredParts& parts) {
    if (parts.layout.bitDepth <= 8) return WriteColorTableEntries(target, parts.palette);
    if (parts.layout.bitDepth == 16) return WriteSixteenBitMasks(target);
    return true;
}

}  // namespace

std::optional<int> FlipStoredRows(FileHandle& inputFile, const char* outputPath, int direction,
                                  FlipProgress* progress) {
    std::FILE* input = inputFile.get();
    const auto fileLength = input ? RegularFileLength(input) : std::nullopt;
    if (!fileLength) return std::nullopt;
    StoredParts parts;
    if (!ReadStoredParts(input, *fileLength, parts)) return FlipLoadFailed;
    if (!parts.layout.complete || !parts.tableAndMasksRead) return std::nullopt;
    if (progress) progress->inputRead = true;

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
    bool inPlaceDeclined = false;
    auto replacement =
        FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::OnlyNonRegularTargets, &inPlaceDeclined);
    if (!replacement) return inPlaceDeclined ? std::nullopt : std::optional<int>(FlipSaveFailed);

    std::FILE* target = replacement->Stream();
    if (std::fwrite(headers, 1, sizeof headers, target) != sizeof headers || !WriteTableOrMasks(target, parts)) {
        return FlipSaveFailed;
    }
    const std::uint64_t rowsOffset = kHeadersBytes + WrittenTableBytes(layout.bitDepth);
    const int result = flipper.WriteRows(target, rowsOffset, !replacement->WritesDirectly());
    if (result != FlipFinished) return result;
    inputFile.reset();
    return replacement->Commit() ? FlipFinished : FlipSaveFailed;
}

}  // namespace corvane
