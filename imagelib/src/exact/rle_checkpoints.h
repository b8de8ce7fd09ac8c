#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "rle_decoder.h"

namespace corvane {

// The largest group of rows decoded at once to be written in reverse order (its pixels, from each
// row's first to its last, and its rows holding any), and the most checkpoints kept over a stretch
// of the stream. The defaults keep the mirror within 16 MiB; tests make them small.
struct RleGroupLimits {
    std::uint64_t pixels = std::uint64_t{4} << 20;  // 2 bytes each: index and skip mark
    std::uint64_t rows = std::uint64_t{64} << 10;   // 32 bytes each
    std::uint32_t checkpoints = 16 * 1024;          // 32 bytes each, per level of regrouping
};

// Where a group of rows starts in the stream, and how much it holds.
struct RleCheckpoint {
    RleCursor cursor;
    std::uint64_t pixels = 0;
    std::uint64_t rows = 0;

    bool FitsOneGroup(const RleGroupLimits& limits) const { return pixels <= limits.pixels && rows <= limits.rows; }
};

// Sparse checkpoints over a stretch of a stream: a new group whenever the last one is full. When
// there are too many, every two groups become one (decoded again through finer checkpoints when
// written), so that the list keeps a set size.
class RleCheckpoints {
public:
    // False when the list cannot be had.
    bool Allocate(const RleGroupLimits& groupLimits);
    void Start(const RleCursor& cursor);
    // A row holding pixels, entered by the decoder at `entry`.
    void AddRow(const RleCursor& entry, std::uint64_t pixels);

    std::uint32_t Count() const { return count; }
    const RleCheckpoint& operator[](std::uint32_t index) const { return points[index]; }

private:
    void Halve();
    std::uint64_t Scaled(std::uint64_t limit) const {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        return limit > most / scale ? most : limit * scale;
    }

    RleGroupLimits limits;
    std::unique_ptr<RleCheckpoint[]> points;
    std::uint32_t count = 0;
    std::uint64_t scale = 1;
};

}  // namespace corvane
