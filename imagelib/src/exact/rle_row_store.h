#pragma once

#include <cstdint>
#include <memory>

#include "rle_decoder.h"
#include "rle_encoder.h"

namespace corvane {

class RleRowStore;

// Told of each row once the decoder has left it (or the stream ended in it).
class RleRowListener {
public:
    virtual ~RleRowListener() = default;
    // False stops the decoder.
    virtual bool RowDone(RleRowStore& store) = 0;
};

// Rows the decoder fills, each from its first to its last pixel (the skipped pixels between them
// marked), one after the other in a buffer of a set number of pixels.
class RleRowStore : public RleRowTarget {
public:
    bool Allocate(std::uint64_t pixelCapacity, std::uint64_t rowCapacity);
    void Listen(RleRowListener* rowListener) { listener = rowListener; }
    // Drops every row; the next pixels start a row. `entry` is where the decoder starts.
    void Clear(const RleCursor& entry);
    void Clear() { Clear(lastEntered); }
    // Ends the row the decoder was filling; false when the listener stops.
    bool Close();

    bool Put(std::uint32_t row, std::uint32_t column, std::uint32_t count, std::uint8_t first,
             std::uint8_t second) override;
    void Entered(const RleCursor& cursor) override { lastEntered = cursor; }

    std::uint32_t RowCount() const { return rowCount; }
    // The stored row's pixels, row and columns as the input holds them.
    RleRowSpan Span(std::uint32_t row) const;
    RleRowSpan MutableSpan(std::uint32_t row, std::uint8_t*& indices, std::uint8_t*& skipped);
    // Where the decoder stood when it moved to the stored row.
    const RleCursor& Entry(std::uint32_t row) const { return rows[row].entry; }
    // The last Put was refused for want of room.
    bool Overflowed() const { return overflowed; }

private:
    struct StoredRow {
        RleCursor entry;
        std::uint32_t row = 0;
        std::uint32_t firstColumn = 0;
        std::uint32_t length = 0;
        std::uint32_t start = 0;
    };

    bool Open(std::uint32_t row, std::uint32_t column);

    std::unique_ptr<std::uint8_t[]> indices;
    std::unique_ptr<std::uint8_t[]> skipped;
    std::unique_ptr<StoredRow[]> rows;
    std::uint32_t pixelCapacity = 0;
    std::uint32_t rowCapacity = 0;
    std::uint32_t used = 0;
    std::uint32_t rowCount = 0;
    bool open = false;
    bool overflowed = false;
    RleCursor lastEntered;
    RleRowListener* listener = nullptr;
};

}  // namespace corvane
