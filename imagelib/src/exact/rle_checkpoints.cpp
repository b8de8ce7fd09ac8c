/*
 * Keeps a bounded list of groups of rows, each with the cursor it starts at. Start opens the first
 * group after Allocate, AddRow grows the last group or opens a new one, and Halve merges
 * neighbours when the list is full.
 */
#include "rle_checkpoints.h"

#include <algorithm>
#include <limits>

#include "allocation.h"

namespace corvane {

bool RleCheckpoints::Allocate(const RleGroupLimits& groupLimits) {
    limits = groupLimits;
    // At least two slots, so a full list halved to one group still leaves room for the next.
    points = TryAllocateArray<RleCheckpoint>(std::max<std::uint32_t>(groupLimits.checkpoints, 2));
    return points != nullptr;
}

void RleCheckpoints::Start(const RleCursor& cursor) {
    points[0] = RleCheckpoint{cursor, 0, 0};
    count = 1;
    scale = 1;
}

void RleCheckpoints::AddRow(const RleCursor& entry, std::uint64_t pixels) {
    RleCheckpoint& last = points[count - 1];
    // The limits grow with each halving: with limits.rows 4, after one halving a group may hold 8
    // rows.
    const bool full = last.pixels + pixels > Scaled(limits.pixels) || last.rows + 1 > Scaled(limits.rows);
    if (last.rows == 0 || !full) {
        last.pixels += pixels;
        ++last.rows;
        return;
    }
    if (count >= std::max<std::uint32_t>(limits.checkpoints, 2)) Halve();
    points[count++] = RleCheckpoint{entry, pixels, 1};
}

void RleCheckpoints::Halve() {
    for (std::uint32_t i = 0; i < count / 2; ++i) {
        RleCheckpoint merged = points[2 * i];
        merged.pixels += points[2 * i + 1].pixels;
        merged.rows += points[2 * i + 1].rows;
        points[i] = merged;
    }
    // An odd group is carried alone: 5 groups become (0,1), (2,3) and 4, so count becomes 3.
    if (count % 2 == 1) points[count / 2] = points[count - 1];
    count = (count + 1) / 2;
    if (scale <= std::numeric_limits<std::uint32_t>::max()) scale *= 2;
}

}  // namespace corvane
