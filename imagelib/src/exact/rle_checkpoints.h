#pragma once

#include <cstdint>
#include <memory>

#include "rle_decoder.h"

namespace corvane {

// The largest group of rows decoded at once to be written in reverse order: its pixels, from each
// row's first to its last, and its rows holding any.
inline constexpr std::uint64_t kRleGroupPixels = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kRleGroupRows = std::uint64_t{64} << 10;

// Where a group of rows starts in the stream, and how much it holds.
struct RleCheckpoint {
    RleCursor cursor;
    std::uint64_t pixels = 0;
    std::uint64_t rows = 0;

    bool FitsOneGroup() const { return pixels <= kRleGroupPixels && rows <= kRleGroupRows; }
};

// Sparse checkpoints over a stretch of a stream: a new group whenever the last one is full. When
// there are too many, every two groups become one (decoded again through finer checkpoints when
// written), so that the list keeps a set size.
class RleCheckpoints {
public:
    bool Allocate();
    void Start(const RleCursor& cursor);
    // A row holding pixels, entered by the decoder at `entry`.
    void AddRow(const RleCursor& entry, std::uint64_t pixels);

    std::uint32_t Count() const { return count; }
    const RleCheckpoint& operator[](std::uint32_t index) const { return points[index]; }

private:
    void Halve();

    std::unique_ptr<RleCheckpoint[]> points;
    std::uint32_t count = 0;
    std::uint64_t scale = 1;
};

}  // namespace corvane
