#pragma once

#include <cstdint>

#include "rle_byte_reader.h"

namespace corvane {

// Where the decoder stands between two codes: the offset of the next code in the stream and the
// pixel the next run starts at.
struct RleCursor {
    std::uint64_t offset = 0;
    std::uint32_t row = 0;  // counted from the bottom row, as the stream goes
    std::uint32_t column = 0;
};

// What the decoder hands its pixels to. Pixels of a row arrive left to right, rows bottom to top.
class RleRowTarget {
public:
    virtual ~RleRowTarget() = default;
    // `count` pixels from `column` on, alternately `first` and `second` (the same for RLE8); false
    // stops the decoder (the target says why through its own state).
    virtual bool Put(std::uint32_t row, std::uint32_t column, std::uint32_t count, std::uint8_t first,
                     std::uint8_t second) = 0;
    // The cursor moved to a new row at `cursor` (an end of line or a delta upwards).
    virtual void Entered(const RleCursor& cursor) = 0;
};

enum class RleStop {
    EndOfBitmap,  // the end-of-bitmap code, or the stream ended after the last row's end of line
    RowBound,     // the cursor reached the row where the caller asked it to stop
    BrokenOff,    // the stream ended before its end-of-bitmap code
    Refused,      // the stream places pixels outside the picture
    TargetStopped,
    ReadFailed,
};

struct RleDecodeResult {
    RleStop stop = RleStop::EndOfBitmap;
    const char* refusal = "";
};

// Decodes codes from `cursor` until end of bitmap, until the cursor reaches `stopRow` (between two
// codes), or until the stream ends; `cursor` follows the decoder (after a broken-off stream: the
// pixel where it broke). The reader must stand at cursor.offset.
RleDecodeResult DecodeRle(RleByteReader& reader, int bitDepth, std::uint32_t width, std::uint32_t rows,
                          std::uint32_t stopRow, RleCursor& cursor, RleRowTarget& target);

}  // namespace corvane
