/*
 * Runs the first pass over a run-length stream and turns its status into one of two answers: a
 * flip result that ends the flip, or nullopt with facts written back into the layout.
 */
#include "rle_admission.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "exact_results.h"
#include "flip_results.h"
#include "profile_overlap.h"

namespace corvane {

std::optional<FlipResult> AdmitRleStream(std::FILE* source, ExactLayout& layout, FlipDirection direction,
                                         RleMirrorPlan& plan) {
    // Bytes from the pixel offset to the file's end, or 0 when the offset lies past that end.
    const RleStreamShape shape{
        layout.pixelOffset, layout.fileLength - std::min<std::uint64_t>(layout.pixelOffset, layout.fileLength),
        static_cast<std::uint32_t>(layout.width), static_cast<std::uint32_t>(StoredRows(layout)), layout.bitDepth};
    // Cleared first, so a value errno holds after the scan was set during the scan.
    errno = 0;
    const RleScan scan = ScanRleStream(source, shape, direction, plan);
    switch (scan.status) {
        case RleScan::Status::Refused: return RefusedExactly(layout, LayoutRefusal::None, scan.refusal);
        case RleScan::Status::ReadFailed: return ReadFailure(ErrorOr(EIO), ResultLayout(layout));
        case RleScan::Status::NoMemory: return SystemFailure(FlipOutcome::InputRefused, ENOMEM, ResultLayout(layout));
        // A broken-off stream always misses a row: one that broke with its cursor in the top row
        // scans as 0 missing and counts 1 here.
        case RleScan::Status::BrokenOff: layout.missingRows = std::max<std::uint64_t>(scan.missingRows, 1); break;
        case RleScan::Status::Whole: break;
    }
    // Set before the overlap test, which measures the run-length stream by this length.
    layout.pixelBytes = scan.inputStreamBytes;
    if (std::string overlap = ProfileOverlapRefusal(layout, layout.pixelBytes); !overlap.empty())
        return RefusedExactly(layout, LayoutRefusal::None, std::move(overlap));
    return std::nullopt;
}

}  // namespace corvane
