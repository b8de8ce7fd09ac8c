/*
 * Keeps the rows a decoder hands over through Put in fixed buffers: one byte per pixel for its
 * index, one per pixel flagging it as skipped, and one record per row with its row, first column,
 * length and start in the pixel buffers. A Put for another row closes the open row, which tells
 * the listener, and opens a new record. Allocate must succeed before any Put; Clear resets the
 * counts so the same buffers are reused.
 */
#include "rle_row_store.h"

#include <cstring>
#include <limits>

#include "allocation.h"

namespace corvane {

bool RleRowStore::Allocate(std::uint64_t pixels, std::uint64_t storedRows) {
    // Both counts must fit the 32-bit fields, so larger requests fail before anything is
    // allocated.
    if (pixels > std::numeric_limits<std::uint32_t>::max() || storedRows > std::numeric_limits<std::uint32_t>::max())
        return false;
    indices = TryAllocateArray<std::uint8_t>(pixels);
    skipped = TryAllocateArray<std::uint8_t>(pixels);
    rows = TryAllocateArray<StoredRow>(storedRows);
    pixelCapacity = static_cast<std::uint32_t>(pixels);
    rowCapacity = static_cast<std::uint32_t>(storedRows);
    // All three allocations are tried, and the result is false if any of them failed.
    return indices && skipped && rows;
}

void RleRowStore::Clear(const RleCursor& entry) {
    used = 0;
    rowCount = 0;
    open = false;
    overflowed = false;
    lastEntered = entry;
}

bool RleRowStore::Close() {
    if (!open) return true;
    open = false;
    return listener == nullptr || listener->RowDone(*this);
}

bool RleRowStore::Open(std::uint32_t row, std::uint32_t column) {
    // A full row table refuses the row, and Put then marks the store overflowed.
    if (rowCount == rowCapacity) return false;
    // The new row begins at the current end of the pixel buffers with length zero, and keeps the
    // cursor from the decoder's last Entered call.
    rows[rowCount] = StoredRow{lastEntered, row, column, 0, used};
    ++rowCount;
    open = true;
    return true;
}

bool RleRowStore::Put(std::uint32_t row, std::uint32_t column, std::uint32_t count, std::uint8_t first,
                      std::uint8_t second) {
    // A Put to another row closes the open one first; if the listener says stop, Put returns false
    // without marking overflow.
    if (open && rows[rowCount - 1].row != row && !Close()) return false;
    if (!open && !Open(row, column)) {
        overflowed = true;
        return false;
    }
    StoredRow& stored = rows[rowCount - 1];
    // Columns between the row's current end and this Put become skipped pixels. For example, a row
    // from column 10 of length 5 ends at 15, so a Put at column 20 leaves a gap of 5. On a row's
    // first Put, firstColumn equals column and the gap is 0.
    const std::uint64_t gap = column - (static_cast<std::uint64_t>(stored.firstColumn) + stored.length);
    // The comparison is done in 64 bits against the room left, so gap plus count cannot wrap.
    if (gap + count > pixelCapacity - used) {
        overflowed = true;
        return false;
    }
    std::memset(skipped.get() + used, 1, static_cast<std::size_t>(gap));
    used += static_cast<std::uint32_t>(gap);
    std::memset(skipped.get() + used, 0, count);
    if (first == second) {
        std::memset(indices.get() + used, first, count);
    } else {
        // Unequal values alternate, with first at even offsets: a count of 5 with (a, b) stores a
        // b a b a.
        for (std::uint32_t i = 0; i < count; ++i) indices[used + i] = i % 2 == 0 ? first : second;
    }
    used += count;
    stored.length += static_cast<std::uint32_t>(gap) + count;
    return true;
}

RleRowSpan RleRowStore::Span(std::uint32_t row) const {
    const StoredRow& stored = rows[row];
    return RleRowSpan{stored.row, stored.firstColumn, stored.length, indices.get() + stored.start,
                      skipped.get() + stored.start};
}

RleRowSpan RleRowStore::MutableSpan(std::uint32_t row, std::uint8_t*& rowIndices, std::uint8_t*& rowSkipped) {
    rowIndices = indices.get() + rows[row].start;
    rowSkipped = skipped.get() + rows[row].start;
    return Span(row);
}

}  // namespace corvane
