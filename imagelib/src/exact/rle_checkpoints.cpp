#include "rle_checkpoints.h"

#include "allocation.h"

namespace corvane {

namespace {

constexpr std::uint32_t kMostCheckpoints = 16 * 1024;

}  // namespace

bool RleCheckpoints::Allocate() {
    points = TryAllocateArray<RleCheckpoint>(kMostCheckpoints);
    return points != nullptr;
}

void RleCheckpoints::Start(const RleCursor& cursor) {
    points[0] = RleCheckpoint{cursor, 0, 0};
    count = 1;
    scale = 1;
}

void RleCheckpoints::AddRow(const RleCursor& entry, std::uint64_t pixels) {
    RleCheckpoint& last = points[count - 1];
    const bool full = last.pixels + pixels > kRleGroupPixels * scale || last.rows + 1 > kRleGroupRows * scale;
    if (last.rows == 0 || !full) {
        last.pixels += pixels;
        ++last.rows;
        return;
    }
    if (count == kMostCheckpoints) Halve();
    points[count++] = RleCheckpoint{entry, pixels, 1};
}

void RleCheckpoints::Halve() {
    for (std::uint32_t i = 0; i < count / 2; ++i) {
        RleCheckpoint merged = points[2 * i];
        merged.pixels += points[2 * i + 1].pixels;
        merged.rows += points[2 * i + 1].rows;
        points[i] = merged;
    }
    count /= 2;
    scale *= 2;
}

}  // namespace corvane
