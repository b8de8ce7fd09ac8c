/*
 * Decodes run-length codes two bytes at a time from the reader, moving the cursor and handing
 * pixels and row changes to the target. A nonzero first byte is a run of one value (two
 * alternating nibbles at 4 bits). A zero first byte is an escape: 0 ends the line, 1 ends the
 * bitmap, 2 is a delta, and higher counts begin absolute pixels. The cursor's offset stays on a
 * code boundary, so a later call can resume from it.
 */
#include "rle_decoder.h"

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

constexpr const char* kPastLastRow = "run-length data past the last row";
constexpr const char* kDeltaPastPicture = "run-length delta past the picture";

class Decoder {
public:
    Decoder(RleByteReader& input, int depth, std::uint32_t rowWidth, std::uint32_t rowCount, RleCursor& position,
            RleRowTarget& pixels)
        : reader(input), bitDepth(depth), width(rowWidth), rows(rowCount), cursor(position), target(pixels) {}

    RleDecodeResult Run(std::uint32_t stopRow) {
        // The stop row is checked only between codes, so an end of line or delta that crosses it
        // completes first.
        while (cursor.row < stopRow) {
            std::uint8_t first = 0;
            if (!reader.Next(first)) return Ended();
            std::uint8_t second = 0;
            if (!reader.Next(second)) return Ended();
            const RleDecodeResult step = first != 0 ? Encoded(first, second) : Escape(second);
            if (step.stop != RleStop::RowBound) return step;
            // Moved only after a whole code: a stream that ends inside a code leaves the offset at
            // that code's start.
            cursor.offset = reader.Position();
        }
        return {RleStop::RowBound};
    }

private:
    static RleDecodeResult Go() { return {RleStop::RowBound}; }

    RleDecodeResult Ended() const {
        if (reader.Failed()) return {RleStop::ReadFailed};
        // Every row ended with an end of line: nothing is missing but the end-of-bitmap code (a
        // lone byte after it cannot be a code).
        if (cursor.row >= rows) return {RleStop::EndOfBitmap};
        return {RleStop::BrokenOff};
    }

    // Rows run from 0 to rows-1. After the last row's end of line the row equals rows, and any
    // further pixel is refused.
    std::optional<RleDecodeResult> CheckRun() const {
        if (cursor.row >= rows) return RleDecodeResult{RleStop::Refused, kPastLastRow};
        return std::nullopt;
    }

    // Pixels a run places past the row's end (encoders that write a row's padding as pixels) lie
    // outside the picture: they are dropped.
    bool Put(std::uint32_t count, std::uint8_t first, std::uint8_t second) {
        // The column never exceeds the width (Put clamps it, Delta checks it), so this cannot
        // wrap: width 10, column 8 and count 5 place 2 pixels and drop 3.
        const std::uint32_t inside = std::min(count, width - cursor.column);
        if (inside == 0) return true;
        const bool taken = target.Put(cursor.row, cursor.column, inside, first, second);
        cursor.column += inside;
        return taken;
    }

    RleDecodeResult Encoded(std::uint8_t count, std::uint8_t value) {
        if (auto refused = CheckRun()) return *refused;
        // At 4 bits the value holds two pixels, high nibble first: a count of 5 with 0x3A gives 3,
        // A, 3, A, 3.
        const std::uint8_t high = bitDepth == 4 ? static_cast<std::uint8_t>(value >> 4) : value;
        const std::uint8_t low = bitDepth == 4 ? static_cast<std::uint8_t>(value & 0x0F) : value;
        if (!Put(count, high, low)) return {RleStop::TargetStopped};
        return Go();
    }

    RleDecodeResult Escape(std::uint8_t code) {
        switch (code) {
            case 0: return EndOfLine();
            // The offset moves past the end-of-bitmap code, so the stream's measured length
            // includes that code.
            case 1: cursor.offset = reader.Position(); return {RleStop::EndOfBitmap};
            case 2: return Delta();
            default: return Absolute(code);
        }
    }

    RleDecodeResult EndOfLine() {
        if (cursor.row >= rows) return {RleStop::Refused, kPastLastRow};
        ++cursor.row;
        cursor.column = 0;
        // Reports the offset after this code, where decoding of the new row can start again.
        Entered();
        return Go();
    }

    RleDecodeResult Delta() {
        std::uint8_t dx = 0;
        std::uint8_t dy = 0;
        if (!reader.Next(dx) || !reader.Next(dy)) return Ended();
        if (cursor.row >= rows) return {RleStop::Refused, kPastLastRow};
        // dx may reach the row's end exactly, but dy must stay inside the picture: at row 7 of 10,
        // dy is at most 2.
        if (dx > width - cursor.column || dy >= rows - cursor.row) return {RleStop::Refused, kDeltaPastPicture};
        cursor.column += dx;
        cursor.row += dy;
        if (dy > 0) Entered();
        return Go();
    }

    RleDecodeResult Absolute(std::uint8_t count) {
        if (auto refused = CheckRun()) return *refused;
        // At 4 bits two pixels share a byte: count 5 reads 3 bytes, the last carrying one pixel,
        // then a padding byte, since absolute data fills an even number of bytes.
        const std::uint32_t bytes = bitDepth == 4 ? (count + 1u) / 2u : count;
        std::uint32_t placed = 0;
        for (std::uint32_t i = 0; i < bytes; ++i) {
            std::uint8_t byte = 0;
            if (!reader.Next(byte)) return Ended();
            if (bitDepth == 8) {
                if (!Put(1, byte, byte)) return {RleStop::TargetStopped};
                continue;
            }
            const std::uint32_t pixels = std::min<std::uint32_t>(count - placed, 2);
            if (!Put(pixels, static_cast<std::uint8_t>(byte >> 4), static_cast<std::uint8_t>(byte & 0x0F)))
                return {RleStop::TargetStopped};
            placed += pixels;
        }
        std::uint8_t padding = 0;
        if (bytes % 2 == 1 && !reader.Next(padding)) return Ended();
        return Go();
    }

    void Entered() {
        const RleCursor entered{reader.Position(), cursor.row, cursor.column};
        target.Entered(entered);
    }

    RleByteReader& reader;
    int bitDepth;
    std::uint32_t width;
    std::uint32_t rows;
    RleCursor& cursor;
    RleRowTarget& target;
};

}  // namespace

// The decoder keeps no state of its own beyond the reader and cursor, so each call resumes where
// the last one left them.
RleDecodeResult DecodeRle(RleByteReader& reader, int bitDepth, std::uint32_t width, std::uint32_t rows,
                          std::uint32_t stopRow, RleCursor& cursor, RleRowTarget& target) {
    Decoder decoder(reader, bitDepth, width, rows, cursor, target);
    return decoder.Run(stopRow);
}

}  // namespace corvane
