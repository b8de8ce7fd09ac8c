#include "nearest_index_memo.h"

#include "allocation.h"
#include "bmp_image.h"

namespace corvane {

NearestIndexMemo::NearestIndexMemo(const BmpImage& owner) : image(owner) {
    if (!owner.HasColorTable()) return;  // only indexed images are searched
    slotColors = TryAllocateArray<std::uint32_t>(1u << kSlotBits, true);
    slotIndexes = TryAllocateArray<std::uint8_t>(1u << kSlotBits);
}

std::uint8_t NearestIndexMemo::LookUp(std::uint32_t key, const Pixel& color) {
    if (!slotColors || !slotIndexes) return image.NearestColorIndex(color);
    const std::uint32_t slot = ((key * 2654435761u) >> (32 - kSlotBits));
    if (slotColors[slot] != key) {
        slotColors[slot] = key;
        slotIndexes[slot] = image.NearestColorIndex(color);
    }
    return slotIndexes[slot];
}

}  // namespace corvane
