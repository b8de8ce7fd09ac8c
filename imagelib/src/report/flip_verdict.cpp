/*
 * Turns a file report into a verdict for one flip method. It first checks the report's result,
 * then whether that method reads the headers, then its admission of the picture. Finally it looks
 * at missing rows, which refuse the flip when the options ask for that.
 */
#include <corvane/file_report.h>

namespace corvane {

namespace {

FlipVerdict Judge(const FileReport& report, FlipMethod method, const FlipOptions& options) {
    FlipVerdict verdict;
    // A report whose result converts to false ends the verdict at once, carrying only its reason.
    if (!report.failure) {
        verdict.reason = report.failure.reason;
        return verdict;
    }
    const bool resaved = method == FlipMethod::Resaved;
    const bool taken = resaved ? report.check.Accepted() : report.layout.Flippable();
    if (!taken) {
        verdict.reason = resaved ? report.check.reason : report.layout.refusal;
        return verdict;
    }
    // A pipe is read up to its pixels only: its rows are not known to be missing.
    FileCheck check = report.check;
    if (report.headsOnly) check.missingRows = 0;
    const FlipResult admission = resaved ? AdmitToFlip(check, options) : AdmitToFlipExactly(report.layout, options);
    if (!admission) {
        verdict.refusal = admission.refusal;
        verdict.reason = admission.reason;
        return verdict;
    }
    const std::uint64_t missingRows = resaved ? report.check.missingRows : report.layout.missingRows;
    verdict.flips = true;
    // Rows missing from a pipe are unknown, and a picture with none missing needs no reason, so
    // both return a bare flipping verdict.
    if (report.headsOnly || missingRows == 0) return verdict;
    verdict.missingRows = missingRows;
    verdict.reason = DescribeMissingRows(missingRows, report.layout.height);
    if (options.refuseCutShort) {
        verdict.flips = false;
        verdict.refusal = LayoutRefusal::CutShort;
    }
    return verdict;
}

}  // namespace

FlipVerdict JudgeFlip(const FileReport& report, FlipMethod method, const FlipOptions& options) noexcept {
    try {
        return Judge(report, method, options);
    } catch (...) {
        FlipVerdict verdict;  // no memory for the words
        return verdict;
    }
}

}  // namespace corvane
