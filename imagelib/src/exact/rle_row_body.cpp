#include <algorithm>

#include "rle_encoder.h"

namespace corvane {

namespace {

constexpr std::uint32_t kLongestRun = 255;
constexpr std::uint32_t kShortestAbsolute = 3;
constexpr std::uint32_t kShortestPatterned = 6;

class BodyEncoder {
public:
    BodyEncoder(RleSink& bytes, int depth, const RleRowSpan& row) : sink(bytes), bitDepth(depth), span(row) {}

    void Encode() {
        std::uint32_t at = 0;
        while (at < span.length) {
            const std::uint32_t end = Stretch(at, span.skipped[at] != 0);
            if (span.skipped[at] != 0) {
                EncodeMove(sink, 0, 0, 0, end - at);
            } else {
                Segment(at, end);
            }
            at = end;
        }
    }

private:
    std::uint32_t Stretch(std::uint32_t at, bool skipped) const {
        while (at < span.length && (span.skipped[at] != 0) == skipped) ++at;
        return at;
    }

    std::uint32_t RunLength(std::uint32_t at, std::uint32_t end) const {
        std::uint32_t next = at + 1;
        while (next < end && span.indices[next] == span.indices[at]) ++next;
        return next - at;
    }

    // Runs of three or more equal pixels go as encoded runs; the rest, with runs of three between
    // two short runs, in absolute runs. Each choice depends on the run and its neighbours alone,
    // so a row written right to left takes as many bytes.
    void Segment(std::uint32_t begin, std::uint32_t end) {
        if (bitDepth == 4) return PatternedSegment(begin, end);
        std::uint32_t literal = begin;
        std::uint32_t previous = 0;
        for (std::uint32_t at = begin; at < end;) {
            const std::uint32_t length = RunLength(at, end);
            const std::uint32_t next = at + length < end ? RunLength(at + length, end) : 0;
            const bool enclosed = previous != 0 && previous < 3 && next != 0 && next < 3;
            if (length >= 3 && !(length == 3 && enclosed)) {
                Literal(literal, at);
                EncodedRun(at, length);
                literal = at + length;
            }
            previous = length;
            at += length;
        }
        Literal(literal, end);
    }

    // The end of the longest stretch from `at` whose pixels alternate between two indices (or
    // repeat one): what one four-bit encoded run holds.
    std::uint32_t AlternationEnd(std::uint32_t at, std::uint32_t end) const {
        std::uint32_t next = std::min(at + 2, end);
        while (next < end && span.indices[next] == span.indices[next - 2]) ++next;
        return next;
    }

    // Four bits: the longest alternating stretches go as encoded runs. Two of them that meet share
    // a pixel, which the longer takes (on a tie the left one); a stretch keeps an encoded run
    // only when long enough. The stretches are the row's own, the same read either way.
    void PatternedSegment(std::uint32_t begin, std::uint32_t end) {
        std::uint32_t literal = begin;
        std::uint32_t start = begin;
        std::uint32_t stop = AlternationEnd(begin, end);
        std::uint32_t previous = 0;  // the previous stretch's length when it goes as a run
        while (true) {
            const std::uint32_t length = stop - start;
            const std::uint32_t nextStop = stop < end ? AlternationEnd(stop - 1, end) : stop;
            const std::uint32_t next = stop < end ? nextStop - (stop - 1) : 0;
            const bool patterned = length >= kShortestPatterned;
            if (patterned) {
                const std::uint32_t first = start + (previous >= length ? 1 : 0);
                const std::uint32_t last = stop - (next >= kShortestPatterned && next > length ? 1 : 0);
                if (last - first >= kShortestAbsolute) {
                    Literal(literal, first);
                    EncodedRun(first, last - first);
                    literal = last;
                }
            }
            previous = patterned ? length : 0;
            if (stop >= end) break;
            start = stop - 1;
            stop = nextStop;
        }
        Literal(literal, end);
    }

    std::uint8_t RunValue(std::uint32_t at, std::uint32_t length) const {
        if (bitDepth == 8) return span.indices[at];
        const std::uint8_t second = length > 1 ? span.indices[at + 1] : span.indices[at];
        return static_cast<std::uint8_t>(span.indices[at] << 4 | second);
    }

    void EncodedRun(std::uint32_t at, std::uint32_t length) {
        while (length > 0) {
            const std::uint32_t count = std::min(length, kLongestRun);
            sink.Put(static_cast<std::uint8_t>(count), RunValue(at, count));
            at += count;
            length -= count;
        }
    }

    void Literal(std::uint32_t begin, std::uint32_t end) {
        if (end - begin < kShortestAbsolute) {
            // Four bits: one encoded run holds two pixels whatever their indices.
            for (std::uint32_t at = begin; at < end;) {
                const std::uint32_t length = bitDepth == 4 ? end - at : RunLength(at, end);
                EncodedRun(at, length);
                at += length;
            }
            return;
        }
        while (begin < end) {
            std::uint32_t count = std::min(end - begin, kLongestRun);
            const std::uint32_t rest = end - begin - count;
            if (rest > 0 && rest < kShortestAbsolute) count -= kShortestAbsolute - rest;
            Absolute(begin, count);
            begin += count;
        }
    }

    void Absolute(std::uint32_t at, std::uint32_t count) {
        sink.Put(0, static_cast<std::uint8_t>(count));
        std::uint32_t bytes = 0;
        for (std::uint32_t i = 0; i < count; i += bitDepth == 4 ? 2 : 1, ++bytes) {
            if (bitDepth == 8) {
                sink.Put(span.indices[at + i]);
                continue;
            }
            const auto low = i + 1 < count ? span.indices[at + i + 1] : std::uint8_t{0};
            sink.Put(static_cast<std::uint8_t>(span.indices[at + i] << 4 | low));
        }
        if (bytes % 2 == 1) sink.Put(0);
    }

    RleSink& sink;
    int bitDepth;
    const RleRowSpan& span;
};

}  // namespace

void EncodeRowBody(RleSink& sink, int bitDepth, const RleRowSpan& span) {
    BodyEncoder encoder(sink, bitDepth, span);
    encoder.Encode();
}

}  // namespace corvane
