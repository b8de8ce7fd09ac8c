/*
 * Words the refusal for a file whose colour profile shares bytes with its pixel data. Both spans
 * are half-open byte ranges in the file, and the answer stays empty when they lie apart.
 */
#include "profile_overlap.h"

#include <corvane/bmp_headers.h>

namespace corvane {

namespace {

// The last byte is inclusive: start 54 and length 10 give bytes 54 to 63. The caller below passes
// only nonzero lengths.
std::string ByteRange(std::uint64_t start, std::uint64_t length) {
    return "bytes " + std::to_string(start) + " to " + std::to_string(start + length - 1);
}

}  // namespace

std::string ProfileOverlapRefusal(const ExactLayout& layout, std::uint64_t pixelBytes) {
    if (layout.profileOffset == 0 || layout.profileBytes == 0 || pixelBytes == 0) return "";
    // The profile offset counts from after the file header, so the header's size is added to place
    // it in the file.
    const std::uint64_t profileStart = kFileHeaderBytes + std::uint64_t{layout.profileOffset};
    const std::uint64_t profileEnd = profileStart + layout.profileBytes;
    const std::uint64_t pixelStart = layout.pixelOffset;
    const std::uint64_t pixelEnd = pixelStart + pixelBytes;
    if (profileEnd <= pixelStart || pixelEnd <= profileStart) return "";
    const char* pixels = layout.RunLength() ? "the run-length stream" : "the pixels";
    return "a colour profile (" + ByteRange(profileStart, layout.profileBytes) + ") that overlaps " + pixels + " (" +
           ByteRange(pixelStart, pixelBytes) + ")";
}

}  // namespace corvane
