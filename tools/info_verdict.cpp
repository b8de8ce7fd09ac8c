/*
 * Judges from a FileInfo whether the exact or --resave flip would take a file, as a flips flag and
 * a verdict line, and strips failure messages for display.
 */
#include <corvane/exact_flip.h>
#include <corvane/flip.h>

#include "file_info.h"

namespace {

struct Reading {
    bool taken;                     // the flip takes the layout
    std::string refusal;            // why not
    corvane::FlipResult admission;  // the options' verdict (the pixel limit)
    std::uint64_t missingRows;
};

Reading ReadingOf(const FileInfo& info, const InfoSettings& settings) {
    // --resave reads the check's fields, otherwise the exact layout's.
    if (settings.resave) {
        return {info.check.Accepted(), info.check.reason, corvane::AdmitToFlip(info.check, settings.options),
                info.check.missingRows};
    }
    return {info.layout.Flippable(), info.layout.refusal, corvane::AdmitToFlipExactly(info.layout, settings.options),
            info.layout.missingRows};
}

}  // namespace

Verdict JudgeFile(const FileInfo& info, const InfoSettings& settings) {
    if (info.failure) return {false, ErrorOfFailure(*info.failure)};
    const Reading reading = ReadingOf(info, settings);
    // The layout's own refusal comes first, then the pixel limit, then missing rows.
    if (!reading.taken) return {false, "refused: " + reading.refusal};
    const corvane::FlipResult& admission = reading.admission;
    if (!admission && admission.refusal == corvane::LayoutRefusal::AbovePixelLimit)
        return {false, "refused: " + TooLargeReason(admission.reason)};
    if (!admission) return {false, "refused: " + admission.reason};
    // Missing rows are not counted when only a stream's heads were read, so such a file flips.
    if (info.headsOnly || reading.missingRows == 0) return {true, "flips"};
    const std::string missing = corvane::DescribeMissingRows(reading.missingRows, info.layout.height);
    // Cut-short files are refused only when refuseCutShort is set; otherwise they flip with the
    // rows filled in.
    if (settings.options.refuseCutShort) return {false, "refused: " + CutShortReason(missing)};
    return {true, "flips: " + missing + ", filled in (--fill-missing)"};
}

std::string ErrorOfFailure(const FlipFailure& failure) {
    std::string text = failure.message;
    const std::string prefix = "bmpflip: ";
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
