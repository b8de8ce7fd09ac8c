#include "stored_flip.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <corvane/file_check.h>

#include "allocation.h"
#include "bmp_layout.h"
#include "byte_io.h"
#include "file_head.h"
#include "file_replacement.h"
#include "row_blocks.h"
#include "sixteen_bit_pixels.h"
#include "stored_row_copy.h"
#include "stored_row_reader.h"
#include "stored_rows.h"
#include "stream.h"
#include "way_outcome.h"

namespace corvane {

namespace {

// Blocks of stored rows, read from anywhere in the file. The buffer has a few bytes of room after
// its last row, which the row converter may read past a row's last pixel.
class RowSource {
public:
    RowSource(StoredRowReader& rowReader, const StoredLayout& fileLayout, int rowsPerBlock)
        : reader(rowReader),
          layout(fileLayout),
          bytes(rowsPerBlock > 0 ? TryAllocateArray<std::uint8_t>(BlockBytes(fileLayout, rowsPerBlock) + 4) : nullptr) {
    }
    bool Allocated() const { return bytes != nullptr; }
    // Reads `rowCount` stored rows from stored row `firstRow` (0 is the bottom row) on.
    bool Read(int firstRow, int rowCount) { return reader.ReadRows(firstRow, rowCount, bytes.get()); }
    const std::uint8_t* Row(int index) const { return bytes.get() + BlockBytes(layout, index); }

    static std::size_t BlockBytes(const StoredLayout& fileLayout, int rowCount) {
        return static_cast<std::size_t>(fileLayout.rowBytes) * static_cast<std::size_t>(rowCount);
    }

private:
    StoredRowReader& reader;
    const StoredLayout& layout;
    std::unique_ptr<std::uint8_t[]> bytes;
};

// Writes the output's stored rows, a block of whole rows at a time. Answers `readFailure` when a row
// cannot be read, OutputFailed when a write fails.
class RowFlipper {
public:
    RowFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
               FlipDirection direction, std::uint64_t blockBytes)
        : reader(rowReader),
          layout(fileLayout),
          converter(rowConverter),
          vertical(direction == FlipDirection::TopToBottom),
          mirrored(direction == FlipDirection::LeftToRight),
          rowsPerBlock(static_cast<int>(std::clamp<std::uint64_t>(blockBytes / fileLayout.rowBytes, 1,
                                                                  static_cast<std::uint64_t>(fileLayout.height)))),
          colorRows(rowReader, fileLayout, rowsPerBlock),
          alphaRows(rowReader, fileLayout, KeepsAlphaApart() ? rowsPerBlock : 0),
          output(TryAllocateArray<std::uint8_t>(RowSource::BlockBytes(fileLayout, rowsPerBlock))) {}

    bool Allocated() const { return colorRows.Allocated() && output && (alphaRows.Allocated() || !KeepsAlphaApart()); }

    // `rowsOffset` is where the rows start in the output; a target that can seek lets a 32-bit
    // vertical flip read each row once.
    WayOutcome WriteRows(std::FILE* target, std::uint64_t rowsOffset, bool targetCanSeek, WayOutcome readFailure) {
        if (KeepsAlphaApart() && targetCanSeek) return WriteMirroredPairs(target, rowsOffset, readFailure);
        for (int firstRow = 0; firstRow < layout.height; firstRow += rowsPerBlock) {
            const int count = std::min(rowsPerBlock, layout.height - firstRow);
            if (!ReadInOrder(firstRow, count)) return readFailure;
            for (int row = 0; row < count; ++row) {
                const int colorIndex = vertical ? count - 1 - row : row;
                const int colorRow = vertical ? layout.height - firstRow - count + colorIndex : firstRow + row;
                if (reader.IsWrittenWhite(colorRow)) {
                    converter.ConvertWhite(OutputRow(row));
                    continue;
                }
                const std::uint8_t* color = colorRows.Row(colorIndex);
                converter.Convert(color, KeepsAlphaApart() ? alphaRows.Row(row) : color, mirrored, OutputRow(row));
            }
            if (!WriteBlock(target, count)) return WayOutcome::OutputFailed;
        }
        return WayOutcome::Flipped;
    }

private:
    // At 32 bits a vertical flip moves the colours while each position keeps its own alpha byte, so
    // each output row needs two input rows.
    bool KeepsAlphaApart() const { return vertical && layout.bitDepth == 32; }

    // The block of output rows from `firstRow` on mirrors the block at the other end of the file;
    // at 32 bits the block at the same place gives the alpha bytes.
    bool ReadInOrder(int firstRow, int count) {
        if (!vertical) return colorRows.Read(firstRow, count);
        return colorRows.Read(layout.height - firstRow - count, count) &&
               (!KeepsAlphaApart() || alphaRows.Read(firstRow, count));
    }

    // Output rows r and height - 1 - r are made of the same two input rows: a block from the bottom
    // and its mirror block from the top are read once and give both output blocks. In the middle the
    // two blocks may share a row, which is then written twice, the same both times.
    WayOutcome WriteMirroredPairs(std::FILE* target, std::uint64_t rowsOffset, WayOutcome readFailure) {
        // Each block gives one output block its colours and the other its alpha bytes.
        RowSource& bottomBlock = colorRows;
        RowSource& topBlock = alphaRows;
        for (int bottom = 0; 2 * bottom < layout.height; bottom += rowsPerBlock) {
            const int count = std::min(rowsPerBlock, (layout.height - 2 * bottom + 1) / 2);
            const int top = layout.height - bottom - count;
            if (!bottomBlock.Read(bottom, count) || !topBlock.Read(top, count)) return readFailure;
            for (int row = 0; row < count; ++row)
                converter.Convert(topBlock.Row(count - 1 - row), bottomBlock.Row(row), false, OutputRow(row));
            if (!WriteBlockAt(target, rowsOffset, bottom, count)) return WayOutcome::OutputFailed;
            for (int row = 0; row < count; ++row)
                converter.Convert(bottomBlock.Row(count - 1 - row), topBlock.Row(row), false, OutputRow(row));
            if (!WriteBlockAt(target, rowsOffset, top, count)) return WayOutcome::OutputFailed;
        }
        return WayOutcome::Flipped;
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

    StoredRowReader& reader;
    const StoredLayout& layout;
    StoredRowConverter& converter;
    bool vertical;
    bool mirrored;
    int rowsPerBlock;
    RowSource colorRows;  // the rows whose colours an output block takes; a pair's bottom block
    RowSource alphaRows;  // at 32 bits, vertically, the rows whose alpha bytes it keeps; a pair's top block
    std::unique_ptr<std::uint8_t[]> output;
};

// The most pixels of a piece of a row that a block holds: at least one, and at 1 and 4 bits whole
// bytes of them, so that every piece but the last fills its bytes.
std::size_t PiecePixels(const StoredLayout& layout, std::uint64_t blockBytes) {
    const auto depth = static_cast<std::uint64_t>(layout.bitDepth);
    const std::uint64_t pixelsPerByte = depth < 8 ? 8 / depth : 1;
    const std::uint64_t fitting = std::max(blockBytes * 8 / depth / pixelsPerByte * pixelsPerByte, pixelsPerByte);
    return static_cast<std::size_t>(std::min(fitting, static_cast<std::uint64_t>(layout.width)));
}

// Writes the output's stored rows in order, each in pieces of at most a block, for rows longer than
// a block. A piece of the output takes its colours from the same pixels of the mirrored row, or from
// the mirrored pixels of the same row, which at 1 and 4 bits need not start at a byte's start.
class PieceFlipper {
public:
    PieceFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
                 FlipDirection direction, std::size_t piecePixels)
        : reader(rowReader),
          layout(fileLayout),
          converter(rowConverter),
          vertical(direction == FlipDirection::TopToBottom),
          mirrored(direction == FlipDirection::LeftToRight),
          pixelsPerPiece(piecePixels),
          color(TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels) + 4)),
          alpha(layout.bitDepth == 32 ? TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels)) : nullptr),
          output(TryAllocateArray<std::uint8_t>(PieceBytes(piecePixels) + 4)) {}

    bool Allocated() const { return color && output && (alpha || layout.bitDepth != 32); }

    WayOutcome WriteRows(std::FILE* target, WayOutcome readFailure) {
        const auto width = static_cast<std::size_t>(layout.width);
        const std::size_t dataBytes = PieceBytes(width);
        const std::uint8_t padding[4] = {0, 0, 0, 0};
        const std::size_t paddingBytes = static_cast<std::size_t>(layout.rowBytes) - dataBytes;
        for (int row = 0; row < layout.height; ++row) {
            const int colorRow = vertical ? layout.height - 1 - row : row;
            for (std::size_t firstPixel = 0; firstPixel < width; firstPixel += pixelsPerPiece) {
                const std::size_t count = std::min(pixelsPerPiece, width - firstPixel);
                if (!ConvertPiece(colorRow, row, firstPixel, count)) return readFailure;
                const std::size_t length = PieceBytes(count);
                if (std::fwrite(output.get(), 1, length, target) != length) return WayOutcome::OutputFailed;
            }
            if (std::fwrite(padding, 1, paddingBytes, target) != paddingBytes) return WayOutcome::OutputFailed;
        }
        return WayOutcome::Flipped;
    }

private:
    // Bits are counted in 64 bits: a row holds fewer than 2^31 bytes, but more bits than a 32-bit
    // size can count.
    std::size_t PieceBytes(std::size_t pixels) const {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(pixels) * static_cast<std::uint64_t>(layout.bitDepth) + 7) / 8);
    }

    // Output pixels `firstPixel` to `firstPixel + count` of output row `row`.
    bool ConvertPiece(int colorRow, int row, std::size_t firstPixel, std::size_t count) {
        if (reader.IsWrittenWhite(colorRow)) {
            converter.ConvertWhitePixels(count, output.get());
            return true;
        }
        const auto depth = static_cast<std::size_t>(layout.bitDepth);
        const std::size_t sourcePixel =
            mirrored ? static_cast<std::size_t>(layout.width) - firstPixel - count : firstPixel;
        const auto firstByte = static_cast<std::size_t>(static_cast<std::uint64_t>(sourcePixel) * depth / 8);
        const std::size_t skipped = depth < 8 ? sourcePixel % (8 / depth) : 0;
        if (!reader.Read(colorRow, firstByte, PieceBytes(skipped + count), color.get())) return false;
        if (alpha && !reader.Read(row, 4 * firstPixel, 4 * count, alpha.get())) return false;
        converter.ConvertPixels(color.get(), skipped, alpha ? alpha.get() : color.get(), count, mirrored, output.get());
        return true;
    }

    StoredRowReader& reader;
    const StoredLayout& layout;
    StoredRowConverter& converter;
    bool vertical;
    bool mirrored;
    std::size_t pixelsPerPiece;
    std::unique_ptr<std::uint8_t[]> color;  // the input bytes of a piece's colours
    std::unique_ptr<std::uint8_t[]> alpha;  // at 32 bits, those of its alpha bytes
    std::unique_ptr<std::uint8_t[]> output;
};

// Whether the output may be the open input itself: then it could only be written in place, while
// it is still read. Where that cannot be told, it may.
bool MayBeTheInput(std::FILE* input, const char* outputPath) {
#if defined(_WIN32)
    static_cast<void>(input);
    static_cast<void>(outputPath);
    return true;
#else
    struct stat inputStatus {};
    struct stat outputStatus {};
    const int descriptor = fileno(input);
    if (descriptor < 0 || fstat(descriptor, &inputStatus) != 0) return true;
    if (stat(outputPath, &outputStatus) != 0) return true;
    return inputStatus.st_dev == outputStatus.st_dev && inputStatus.st_ino == outputStatus.st_ino;
#endif
}

// The output's replacement. The input is read while the output is written, so a regular output is
// written in place only when it is not the input; `declinedAsInput` learns when it may be.
std::optional<FileReplacement> BeginOutput(std::FILE* input, const char* outputPath, bool& declinedAsInput) {
    bool inPlaceDeclined = false;
    auto replacement =
        FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::OnlyNonRegularTargets, &inPlaceDeclined);
    if (replacement || !inPlaceDeclined) return replacement;
    declinedAsInput = MayBeTheInput(input, outputPath);
    if (declinedAsInput) return std::nullopt;
    return FileReplacement::Begin(outputPath, FileReplacement::DirectWrite::Allowed);
}

}  // namespace

WayOutcome FlipStoredRows(FileHandle& inputFile, const FileHead& head, std::uint64_t fileLength, const char* outputPath,
                          FlipDirection direction, const StoredFlipOptions& options) {
    std::FILE* input = inputFile.get();
    const StoredLayout& layout = head.headers.layout;
    StoredRowReader reader(input, layout, fileLength);
    if (!reader.ReadRepeatedWord()) return WayOutcome::InputRefused;
    if (NamesNoFile(outputPath)) return WayOutcome::OutputFailed;

    const std::uint64_t blockBytes = std::max<std::uint64_t>(options.blockBytes, 1);
    const bool inPieces = layout.rowBytes > blockBytes;
    const std::size_t piecePixels = PiecePixels(layout, blockBytes);
    auto converter = StoredRowConverter::Create(layout, head.palette, head.masks, piecePixels);
    if (!converter) return WayOutcome::Declined;
    std::optional<RowFlipper> rowFlipper;
    std::optional<PieceFlipper> pieceFlipper;
    if (inPieces) {
        pieceFlipper.emplace(reader, layout, *converter, direction, piecePixels);
        if (!pieceFlipper->Allocated()) return WayOutcome::Declined;
    } else {
        rowFlipper.emplace(reader, layout, *converter, direction, blockBytes);
        if (!rowFlipper->Allocated()) return WayOutcome::Declined;
    }
    bool declinedAsInput = false;
    auto replacement = BeginOutput(input, outputPath, declinedAsInput);
    if (!replacement) return declinedAsInput ? WayOutcome::Declined : WayOutcome::OutputFailed;

    const std::uint64_t rowsOffset = kHeadersBytes + WrittenTableBytes(layout.bitDepth);
    // The flip admitted only a picture whose whole output fits the 32-bit size fields.
    const std::uint64_t outputLength = WrittenFileBytes(layout.width, layout.height, layout.bitDepth).value_or(0);
    std::uint8_t headers[kHeadersBytes];
    const BmpInfoHeader& infoHeader = head.headers.infoHeader;
    if (!StoreWrittenHeaders(layout.width, layout.height, layout.bitDepth, infoHeader.biXPelsPerMeter,
                             infoHeader.biYPelsPerMeter, headers)) {
        return WayOutcome::OutputFailed;
    }
    // An existing file written in place gets room for all of it before its first byte changes.
    if (!replacement->ReserveLength(outputLength)) return WayOutcome::OutputFailed;
    // A row that cannot be read fails the input, unless bytes already went to an output written
    // directly: they cannot be taken back, and the save has failed.
    const WayOutcome readFailure = replacement->WritesDirectly() ? WayOutcome::OutputFailed : WayOutcome::InputRefused;
    std::FILE* target = replacement->Stream();
    if (!WriteFileHead(target, headers, layout.bitDepth, head.palette.Entries())) return WayOutcome::OutputFailed;
    const bool copied = !inPieces && direction == FlipDirection::TopToBottom && !replacement->WritesDirectly() &&
                        converter->WritesRowsUnchanged() && CopyRowsTopFirst(input, layout, target, rowsOffset);
    const WayOutcome result =
        copied     ? WayOutcome::Flipped
        : inPieces ? pieceFlipper->WriteRows(target, readFailure)
                   : rowFlipper->WriteRows(target, rowsOffset, !replacement->WritesDirectly(), readFailure);
    if (result != WayOutcome::Flipped) return result;
    inputFile.reset();
    return replacement->Commit() ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

}  // namespace corvane
