/*
 * First pass over a run-length stream: it decodes every row once into a one-row store and counts
 * the exact bytes the mirrored stream will take, through an emitter writing to a counting sink.
 * For a vertical flip the rows are counted as they come, bottom row first, and checkpoints are
 * recorded so the second pass can decode groups again. The plan keeps what the write pass needs:
 * the way, status, lengths, and pixel and row totals. A whole stream left unmirrored becomes a
 * plain copy.
 */
#include <limits>
#include <string>

#include "rle_mirror.h"
#include "rle_row_mirror.h"

namespace corvane {

namespace {

std::string RowTooLong(const RleGroupLimits& limits) {
    return "a run-length row of more than " + std::to_string(limits.pixels) + " pixels from its first to its last";
}

// Counts the mirrored stream as the second pass will write it. Top to bottom the rows come in the
// reverse of the order they will be written in: each row's body counts as it comes, and the move
// between two rows once both are known.
class ScanListener : public RleRowListener {
public:
    explicit ScanListener(RleMirrorPlan& planned)
        : plan(planned), emitter(counter, planned.shape.bitDepth, planned.shape.width, planned.shape.rows) {}

    // The pixel and row totals later size the write pass's store.
    bool RowDone(RleRowStore& store) override {
        const RleRowSpan input = store.Span(0);
        plan.pixels += input.length;
        ++plan.filledRows;
        if (plan.way == RleMirrorPlan::Way::Reversed) {
            // Both ways at once: the row's pixels reversed, then counted as a row that moves.
            const bool alsoMirrored = plan.direction == FlipDirection::Both;
            CountReversed(store, alsoMirrored ? MirrorStoredRow(store, 0, FlipDirection::LeftToRight, plan.shape.width,
                                                                plan.shape.rows)
                                              : input);
        } else {
            emitter.Row(MirrorStoredRow(store, 0, plan.direction, plan.shape.width, plan.shape.rows));
        }
        store.Clear();
        return true;
    }

    std::uint64_t Finish() {
        if (plan.way != RleMirrorPlan::Way::Reversed) {
            emitter.Finish();
            return counter.Count();
        }
        // The last row read is written first, so the stream opens with the move from row 0, column
        // 0 to that row's first pixel.
        if (havePrevious) EncodeMove(counter, 0, 0, OutputRow(previous.row), previous.firstColumn);
        // The first row read is written last, and the end codes close the picture from where it
        // ends.
        EncodeEnd(counter, {lastWrittenRow, lastWrittenEnd, plan.shape.width, plan.shape.rows});
        return counter.Count();
    }

private:
    // With 10 rows, input row 0 becomes output row 9.
    std::uint32_t OutputRow(std::uint32_t row) const { return plan.shape.rows - 1 - row; }

    void CountReversed(const RleRowStore& store, const RleRowSpan& span) {
        plan.checkpoints.AddRow(store.Entry(0), span.length);
        EncodeRowBody(counter, plan.shape.bitDepth, span);
        // The row read before this one is written right after it, so the move runs from this row's
        // end to that row's first pixel.
        if (havePrevious) {
            EncodeMove(counter, OutputRow(span.row), span.firstColumn + span.length, OutputRow(previous.row),
                       previous.firstColumn);
        }
        if (!havePrevious) {  // the first row read is written last
            lastWrittenRow = OutputRow(span.row);
            lastWrittenEnd = span.firstColumn + span.length;
        }
        previous = span;
        havePrevious = true;
    }

    RleMirrorPlan& plan;
    RleSink counter;
    RleEmitter emitter;
    RleRowSpan previous;
    bool havePrevious = false;
    std::uint32_t lastWrittenRow = 0;
    std::uint32_t lastWrittenEnd = 0;
};

// Only a vertical flip changes the order of rows. A left-to-right flip, or none, keeps it.
RleMirrorPlan::Way WayOf(FlipDirection direction) {
    if (direction == FlipDirection::TopToBottom || direction == FlipDirection::Both)
        return RleMirrorPlan::Way::Reversed;
    return RleMirrorPlan::Way::Forward;
}

RleScan Failed(RleScan::Status status, std::string refusal = {}) {
    RleScan scan;
    scan.status = status;
    scan.refusal = std::move(refusal);
    return scan;
}

RleScan Ended(const RleDecodeResult& result, const RleCursor& cursor, const RleByteReader& reader,
              const RleStreamShape& shape) {
    RleScan scan;
    if (result.stop == RleStop::EndOfBitmap) {
        // The cursor's offset stands after the end-of-bitmap code, or after the last complete code
        // when the stream ended behind its last row.
        scan.inputStreamBytes = cursor.offset;
        return scan;
    }
    scan.status = RleScan::Status::BrokenOff;
    // Every byte read counts, a partial code included.
    scan.inputStreamBytes = reader.Position();
    // Rows above the cursor's row: with 10 rows, broken off with the cursor in row 3, this gives
    // 6.
    scan.missingRows = cursor.row < shape.rows ? shape.rows - 1 - cursor.row : 0;
    return scan;
}

}  // namespace

RleScan ScanRleStream(std::FILE* input, const RleStreamShape& shape, FlipDirection direction, RleMirrorPlan& plan,
                      const RleGroupLimits& limits) {
    if (shape.width == 0 || shape.rows == 0 || (shape.bitDepth != 4 && shape.bitDepth != 8))
        return Failed(RleScan::Status::Refused, "run-length rows of no pixels or of a depth but 4 and 8 bits");
    // Reset so nothing of an earlier plan carries over, checkpoints included.
    plan = RleMirrorPlan{};
    plan.shape = shape;
    plan.direction = direction;
    plan.limits = limits;
    plan.way = WayOf(direction);
    RleByteReader reader(input, shape.offset, shape.available);
    RleRowStore store;
    const bool reversed = plan.way == RleMirrorPlan::Way::Reversed;
    // The store holds one row of at most limits.pixels. A longer row stops the decoder and is
    // refused below as too long.
    if (!reader.Allocated() || !store.Allocate(std::min<std::uint64_t>(shape.width, limits.pixels), 1) ||
        (reversed && !plan.checkpoints.Allocate(limits)))
        return Failed(RleScan::Status::NoMemory);
    if (!reader.MoveTo(0)) return Failed(RleScan::Status::ReadFailed);
    ScanListener listener(plan);
    store.Listen(&listener);
    RleCursor cursor;
    store.Clear(cursor);
    if (reversed) plan.checkpoints.Start(cursor);
    // With no stop row, the pass decodes to the stream's end.
    const RleDecodeResult result = DecodeRle(reader, shape.bitDepth, shape.width, shape.rows,
                                             std::numeric_limits<std::uint32_t>::max(), cursor, store);
    if (result.stop == RleStop::ReadFailed) return Failed(RleScan::Status::ReadFailed);
    if (result.stop == RleStop::Refused) return Failed(RleScan::Status::Refused, result.refusal);
    if (result.stop == RleStop::TargetStopped) return Failed(RleScan::Status::Refused, RowTooLong(limits));
    store.Close();
    RleScan scan = Ended(result, cursor, reader, shape);
    scan.outputStreamBytes = listener.Finish();
    // A whole unmirrored stream is copied byte for byte. A broken-off one keeps its re-encoding,
    // which ends the stream where it broke.
    if (direction == FlipDirection::Unmirrored && scan.status == RleScan::Status::Whole) {
        plan.way = RleMirrorPlan::Way::Copy;
        scan.outputStreamBytes = scan.inputStreamBytes;
    }
    // The write pass accepts a broken-off decode only when this status says so.
    plan.status = scan.status;
    plan.inputStreamBytes = scan.inputStreamBytes;
    plan.outputStreamBytes = scan.outputStreamBytes;
    return scan;
}

}  // namespace corvane
