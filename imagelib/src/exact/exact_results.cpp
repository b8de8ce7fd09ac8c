/*
 * Converts the exact flip's own layout into the StoredLayout and FlipResult that every flip
 * reports, and builds the refusal result from it. StoredRows gives the row count that ResultLayout
 * then clamps.
 */
#include "exact_results.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

std::uint64_t StoredRows(const ExactLayout& layout) {
    return layout.height < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(layout.height))
                             : static_cast<std::uint64_t>(layout.height);
}

StoredLayout ResultLayout(const ExactLayout& exact) {
    StoredLayout layout;
    layout.infoHeaderSize = exact.infoHeaderSize;
    layout.bitDepth = exact.bitDepth;
    layout.compression = exact.compression;
    layout.width = exact.width;
    layout.height = static_cast<std::int32_t>(std::min<std::uint64_t>(StoredRows(exact), INT32_MAX));
    layout.rowBytes = exact.rowBytes;
    layout.pixelOffset = exact.pixelOffset;
    layout.complete = exact.missingRows == 0;
    return layout;
}

FlipResult RefusedExactly(const ExactLayout& layout, LayoutRefusal refusal, std::string reason) {
    FlipResult result;
    result.outcome = FlipOutcome::InputRefused;
    result.refusal = refusal;
    result.reason = std::move(reason);
    result.layout = ResultLayout(layout);
    result.missingRows = layout.missingRows;
    return result;
}

}  // namespace corvane
