#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <corvane/file_check.h>
#include <corvane/flip.h>

#include "stored_row_reader.h"
#include "stored_rows.h"
#include "way_outcome.h"

namespace corvane {

// The most pixels of a piece of a row that a block holds: at least one, and at 1 and 4 bits whole
// bytes of them, so that every piece but the last fills its bytes.
std::size_t PiecePixels(const StoredLayout& layout, std::uint64_t blockBytes);

// Writes the output's stored rows in order, each in pieces of at most a block, for rows longer than
// a block. A piece of the output takes its colours from the same pixels of the mirrored row, or from
// the mirrored pixels of the same row, which at 1 and 4 bits need not start at a byte's start.
class PieceFlipper {
public:
    PieceFlipper(StoredRowReader& rowReader, const StoredLayout& fileLayout, StoredRowConverter& rowConverter,
                 FlipDirection direction, std::size_t piecePixels);

    bool Allocated() const { return color && output && (alpha || layout.bitDepth != 32); }

    // Answers `readFailure` when a piece cannot be read, OutputFailed when a write fails.
    WayOutcome WriteRows(std::FILE* target, WayOutcome readFailure);

private:
    std::size_t PieceBytes(std::size_t pixels) const;
    bool ConvertPiece(int colorRow, int row, std::size_t firstPixel, std::size_t count);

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

}  // namespace corvane
