/*
 * Rewrites the size fields in a run-length bitmap's head after its pixel stream changed length,
 * touching only fields that lie wholly within the given bytes.
 */
#include "run_length_head.h"

#include "byte_io.h"
#include "exact_head.h"

namespace corvane {

namespace {

void StoreField(std::uint8_t* head, std::size_t count, std::size_t offset, std::uint64_t value) {
    if (offset + 4 <= count) StoreLittleEndian32(head + offset, static_cast<std::uint32_t>(value));
}

}  // namespace

void SetRunLengthLengths(std::uint8_t* head, std::size_t count, const ExactLayout& layout,
                         std::uint64_t inputStreamBytes, std::uint64_t outputStreamBytes, std::uint64_t outputLength) {
    StoreField(head, count, kFileSizeField, outputLength);
    // 14 is the file header's length, so biSizeImage is written only when the info header reaches
    // that far.
    if (layout.infoHeaderSize >= kImageSizeField + 4 - 14) StoreField(head, count, kImageSizeField, outputStreamBytes);
    const std::uint64_t streamEnd = std::uint64_t{layout.pixelOffset} + inputStreamBytes;
    // The profile offset counts from the info header, 14 bytes in. Only a profile at or after the
    // stream's end is shifted.
    if (layout.profileOffset != 0 && 14 + std::uint64_t{layout.profileOffset} >= streamEnd) {
        StoreField(head, count, kProfileOffsetField, layout.profileOffset + outputStreamBytes - inputStreamBytes);
    }
}

}  // namespace corvane
