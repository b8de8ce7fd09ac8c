/*
 * Caches nearest-colour indices in 4096 slots keyed by colour, searching the whole table when
 * allocation failed or the table is empty.
 */
#include "nearest_index_memo.h"

#include "allocation.h"
#include "palette.h"

namespace corvane {

NearestIndexMemo::NearestIndexMemo(std::span<const Pixel> colorTable) : table(colorTable) {
    if (table.empty()) return;  // only indexed pictures are searched
    slotColors = TryAllocateArray<std::uint32_t>(1u << kSlotBits, true);
    slotIndexes = TryAllocateArray<std::uint8_t>(1u << kSlotBits);
}

std::uint8_t NearestIndexMemo::LookUp(std::uint32_t key, const Pixel& color) {
    if (!slotColors || !slotIndexes) return NearestTableIndex(table, color);
    // The top 12 bits of key times 2654435761 pick the slot; a colliding colour overwrites it.
    const std::uint32_t slot = ((key * 2654435761u) >> (32 - kSlotBits));
    if (slotColors[slot] != key) {
        slotColors[slot] = key;
        slotIndexes[slot] = NearestTableIndex(table, color);
    }
    return slotIndexes[slot];
}

}  // namespace corvane
