/*
 * Checks a picture with accepted headers against the flip's own limits, and turns a file check
 * into a flip result. Admit tests the pixel limit, then the written size against a BMP file's
 * 32-bit size, then a file cut short, in that order. AdmitToFlip runs under Shielded, so a throw
 * while building words becomes ENOMEM.
 */
#include "flip_admission.h"

#include <cerrno>
#include <limits>
#include <string>
#include <utility>

#include "bmp_layout.h"
#include "flip_results.h"

namespace corvane {

// 0 means no limit, so it yields to the other value: (0, 500) gives 500, and (800, 500) gives 500.
std::uint64_t TighterLimit(std::uint64_t first, std::uint64_t second) {
    if (first == 0) return second;
    if (second == 0) return first;
    return first < second ? first : second;
}

namespace {

FlipResult Refusal(FlipOutcome outcome, LayoutRefusal refusal, std::string reason) {
    FlipResult result;
    result.outcome = outcome;
    result.refusal = refusal;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

std::string DescribeOversize(std::optional<std::uint64_t> writtenBytes) {
    const std::string size = writtenBytes ? std::to_string(*writtenBytes) + " bytes" : "more than 2^64 bytes";
    return "the mirror would take " + size + ", and a BMP file holds at most 4 GiB";
}

std::string DescribePixelLimit(const StoredLayout& layout, std::uint64_t limit) {
    return std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels exceeds the limit of " +
           std::to_string(limit);
}

FlipResult Admit(const StoredLayout& layout, std::uint64_t missingRows, const FlipOptions& options, bool heldWhole) {
    FlipResult result;
    // A picture held whole is bound by both limits: maxPixels 1000000 and maxPixelsHeldWhole
    // 250000 give 250000.
    const std::uint64_t limit =
        heldWhole ? TighterLimit(options.maxPixels, options.maxPixelsHeldWhole) : options.maxPixels;
    // Both sides are widened first, so the product is taken in 64 bits.
    const std::uint64_t pixels = static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
    const auto written = WrittenFileBytes(layout.width, layout.height, layout.bitDepth);
    if (limit != 0 && pixels > limit) {
        result = Refusal(FlipOutcome::InputRefused, LayoutRefusal::AbovePixelLimit, DescribePixelLimit(layout, limit));
    } else if (!written || *written > std::numeric_limits<std::uint32_t>::max()) {
        result = Refusal(FlipOutcome::InputRefused, LayoutRefusal::MirrorTooLarge, DescribeOversize(written));
    } else if (options.refuseCutShort && missingRows > 0) {
        result = Refusal(FlipOutcome::InputRefused, LayoutRefusal::CutShort,
                         DescribeMissingRows(missingRows, layout.height));
    }
    // The layout and missing rows are set on every path, refused or admitted.
    result.layout = layout;
    result.missingRows = missingRows;
    return result;
}

FlipResult AdmitToFlip(const FileCheck& check, const FlipOptions& options, bool heldWhole) noexcept {
    return Shielded([&] {
        if (check.Accepted()) return Admit(check.layout, check.missingRows, options, heldWhole);
        FlipResult refused = Refusal(FlipOutcome::InputRefused, check.layout.refusal, check.reason);
        refused.systemError = check.systemError;
        refused.layout = check.layout;
        return refused;
    });
}

}  // namespace corvane
