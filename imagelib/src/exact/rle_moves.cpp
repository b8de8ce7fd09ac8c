#include <algorithm>

#include "rle_encoder.h"

namespace corvane {

namespace {

constexpr std::uint32_t kLargestStep = 255;

std::uint64_t Steps(std::uint64_t distance) { return (distance + kLargestStep - 1) / kLargestStep; }

// Bytes of `endsOfLine` ends of line and the deltas after them.
std::uint64_t MoveCost(std::uint64_t endsOfLine, std::uint64_t up, std::uint64_t right) {
    return 2 * endsOfLine + 4 * std::max(Steps(up), Steps(right));
}

// A counting sink takes the deltas' length at once: a move across a picture of 2^31 rows or
// columns costs no more time than a short one.
void Deltas(RleSink& sink, std::uint32_t up, std::uint32_t right) {
    if (sink.CountsOnly()) return sink.Add(MoveCost(0, up, right));
    while (up > 0 || right > 0) {
        const std::uint32_t dx = std::min(right, kLargestStep);
        const std::uint32_t dy = std::min(up, kLargestStep);
        sink.Put(0, 2);
        sink.Put(static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy));
        right -= dx;
        up -= dy;
    }
}

}  // namespace

void EncodeMove(RleSink& sink, std::uint32_t fromRow, std::uint32_t fromColumn, std::uint32_t toRow,
                std::uint32_t toColumn) {
    const std::uint32_t up = toRow - fromRow;
    if (up == 0) return Deltas(sink, 0, toColumn - fromColumn);
    // Candidates: deltas alone; one end of line first; or as many as leave the deltas whole
    // steps of rows.
    std::uint32_t bestEnds = 1;
    std::uint64_t bestCost = MoveCost(1, up - 1, toColumn);
    const std::uint32_t evening = (up - 1) % kLargestStep + 1;
    if (const std::uint64_t cost = MoveCost(evening, up - evening, toColumn); cost < bestCost) {
        bestEnds = evening;
        bestCost = cost;
    }
    if (toColumn >= fromColumn && MoveCost(0, up, toColumn - fromColumn) <= bestCost) {
        return Deltas(sink, up, toColumn - fromColumn);
    }
    for (std::uint32_t i = 0; i < bestEnds; ++i) sink.Put(0, 0);
    Deltas(sink, up - bestEnds, toColumn);
}

void EncodeEnd(RleSink& sink, const RleStreamEnd& end) {
    const bool lastRowWhole = end.row + 1 == end.rows && end.column >= end.width;
    const std::uint32_t endsOfLine = lastRowWhole ? 0 : end.rows - end.row;
    if (sink.CountsOnly()) {
        sink.Add(2 * std::uint64_t{endsOfLine});
    } else {
        for (std::uint32_t i = 0; i < endsOfLine; ++i) sink.Put(0, 0);
    }
    sink.Put(0, 1);
}

void RleEmitter::Row(const RleRowSpan& span) {
    if (span.length == 0) return;
    EncodeMove(sink, row, column, span.row, span.firstColumn);
    EncodeRowBody(sink, bitDepth, span);
    row = span.row;
    column = span.firstColumn + span.length;
}

}  // namespace corvane
