/*
 * Second pass, writing the stream the scan planned. A copy moves the input's bytes as they are. A
 * forward plan decodes the stream once and emits each row as it completes. A reversed plan walks
 * the checkpoints last group first, decodes each group into the store and emits its rows top to
 * bottom. A group too large for the store, made by merging in the scan, is decoded once into finer
 * checkpoints and written through them in turn.
 */
#include <algorithm>
#include <cerrno>
#include <limits>

#include "allocation.h"
#include "byte_io.h"
#include "rle_mirror.h"
#include "rle_row_mirror.h"
#include "stream.h"

namespace corvane {

namespace {

constexpr std::uint32_t kNoStopRow = std::numeric_limits<std::uint32_t>::max();
constexpr int kDeepestRegrouping = 64;  // every level divides its group by at least two

// Sets EIO and answers false, for an input that no longer decodes as planned.
bool Mismatch() {
    errno = EIO;
    return false;
}

bool CopyStream(std::FILE* input, const RleMirrorPlan& plan, std::FILE* output) {
    constexpr std::size_t kBlock = 64 * 1024;
    const auto block = TryAllocateArray<std::uint8_t>(kBlock);
    if (!block) {
        errno = ENOMEM;
        return false;
    }
    if (!SeekTo(input, plan.shape.offset)) return false;
    for (std::uint64_t left = plan.inputStreamBytes; left > 0;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
        // A short read with no stream error means the input holds fewer bytes than planned.
        if (ReadAvailable(block.get(), count, input) != count) return ReadFailed(input) ? false : Mismatch();
        if (std::fwrite(block.get(), 1, count, output) != count) return false;
        left -= count;
    }
    return true;
}

// Rows written as they are decoded: left to right, or unmirrored.
class ForwardListener : public RleRowListener {
public:
    ForwardListener(const RleMirrorPlan& planned, RleEmitter& rowEmitter, const RleSink& bytes)
        : plan(planned), emitter(rowEmitter), sink(bytes) {}

    bool RowDone(RleRowStore& store) override {
        emitter.Row(MirrorStoredRow(store, 0, plan.direction, plan.shape.width, plan.shape.rows));
        store.Clear();
        return !sink.Failed();
    }

private:
    const RleMirrorPlan& plan;
    RleEmitter& emitter;
    const RleSink& sink;
};

// Counts a stretch's rows into finer checkpoints.
class RegroupListener : public RleRowListener {
public:
    explicit RegroupListener(RleCheckpoints& finer) : checkpoints(finer) {}

    bool RowDone(RleRowStore& store) override {
        checkpoints.AddRow(store.Entry(0), store.Span(0).length);
        store.Clear();
        return true;
    }

private:
    RleCheckpoints& checkpoints;
};

class StreamWriter {
public:
    StreamWriter(std::FILE* input, const RleMirrorPlan& planned, RleSink& bytes)
        : plan(planned),
          reader(input, planned.shape.offset, planned.shape.available),
          sink(bytes),
          emitter(bytes, planned.shape.bitDepth, planned.shape.width, planned.shape.rows) {}

    bool Forward() {
        if (!Prepare(1)) return false;
        ForwardListener listener(plan, emitter, sink);
        store.Listen(&listener);
        RleCursor cursor;
        // A default cursor starts the decode at the stream's first byte, in row 0.
        if (!Decode(cursor, kNoStopRow) || !store.Close()) return false;
        emitter.Finish();
        return true;
    }

    bool Reversed() {
        // The store holds at most limits.rows rows, fewer when the picture filled fewer, and at
        // least one.
        if (!Prepare(std::min(plan.limits.rows, std::max<std::uint64_t>(plan.filledRows, 1)))) return false;
        if (!WriteGroups(plan.checkpoints, kNoStopRow, 0)) return false;
        emitter.Finish();
        return true;
    }

private:
    bool Prepare(std::uint64_t storedRows) {
        // Pixel room is the planned total capped by the limit, and at least 1.
        const std::uint64_t pixels = std::min(plan.limits.pixels, std::max<std::uint64_t>(plan.pixels, 1));
        if (!reader.Allocated() || !sink.Allocated() || !store.Allocate(pixels, storedRows)) {
            errno = ENOMEM;
            return false;
        }
        return true;
    }

    // Decodes from `cursor` to `stopRow` into the store.
    bool Decode(RleCursor cursor, std::uint32_t stopRow) {
        // Groups are decoded out of stream order, so each decode seeks to its own offset.
        if (!reader.MoveTo(cursor.offset)) return false;
        store.Clear(cursor);
        const RleDecodeResult result =
            DecodeRle(reader, plan.shape.bitDepth, plan.shape.width, plan.shape.rows, stopRow, cursor, store);
        if (result.stop == RleStop::ReadFailed || sink.Failed()) return false;
        if (result.stop == RleStop::EndOfBitmap || result.stop == RleStop::RowBound) return true;
        // A break is accepted only where the scan found one too. Any other stop means the input
        // changed since the scan.
        if (result.stop == RleStop::BrokenOff && plan.status == RleScan::Status::BrokenOff) return true;
        return Mismatch();
    }

    bool WriteGroups(const RleCheckpoints& checkpoints, std::uint32_t stopRow, int depth) {
        for (std::uint32_t i = checkpoints.Count(); i-- > 0;) {
            // Group i ends where group i+1 starts. With groups at rows 0, 40 and 90, the last
            // decodes from row 90 to stopRow, then rows 40 to 89, then rows 0 to 39.
            const std::uint32_t groupEnd = i + 1 < checkpoints.Count() ? checkpoints[i + 1].cursor.row : stopRow;
            if (!WriteGroup(checkpoints[i], groupEnd, depth)) return false;
        }
        return true;
    }

    bool WriteGroup(const RleCheckpoint& group, std::uint32_t stopRow, int depth) {
        // Halving in the scan can merge groups beyond the limits, and such a group is split again
        // here.
        if (!group.FitsOneGroup(plan.limits)) return Regroup(group, stopRow, depth);
        // With no listener, the group's rows stay in the store to be emitted last row first.
        store.Listen(nullptr);
        if (!Decode(group.cursor, stopRow)) return false;
        for (std::uint32_t i = store.RowCount(); i-- > 0;) {
            emitter.Row(MirrorStoredRow(store, i, plan.direction, plan.shape.width, plan.shape.rows));
        }
        return !sink.Failed();
    }

    bool Regroup(const RleCheckpoint& group, std::uint32_t stopRow, int depth) {
        if (depth == kDeepestRegrouping) return Mismatch();
        RleCheckpoints finer;
        // A fresh list for each level, freed when that level's groups are written.
        if (!finer.Allocate(plan.limits)) {
            errno = ENOMEM;
            return false;
        }
        finer.Start(group.cursor);
        RegroupListener listener(finer);
        store.Listen(&listener);
        // The group is decoded once only to count its finer groups. Each of those is then decoded
        // again and written, last first.
        if (!Decode(group.cursor, stopRow) || !store.Close()) return false;
        return WriteGroups(finer, stopRow, depth + 1);
    }

    const RleMirrorPlan& plan;
    RleByteReader reader;
    RleRowStore store;
    RleSink& sink;
    RleEmitter emitter;
};

}  // namespace

bool WriteMirroredRleStream(std::FILE* input, const RleMirrorPlan& plan, std::FILE* output) {
    // A copy bypasses the sink and its count.
    if (plan.way == RleMirrorPlan::Way::Copy) return CopyStream(input, plan, output);
    RleSink sink(output, plan.outputStreamBytes);
    StreamWriter writer(input, plan, sink);
    const bool written = plan.way == RleMirrorPlan::Way::Reversed ? writer.Reversed() : writer.Forward();
    if (!written || !sink.Flush()) return false;
    // Any count other than the planned length ends in EIO.
    return sink.Count() == plan.outputStreamBytes || Mismatch();
}

}  // namespace corvane
