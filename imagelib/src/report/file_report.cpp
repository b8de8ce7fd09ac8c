#include <cerrno>
#include <optional>
#include <string>

#include <corvane/file_report.h>

#include "exact_head.h"
#include "file_handle.h"
#include "flip_results.h"
#include "host_path.h"
#include "pipe_staging.h"
#include "rle_admission.h"
#include "stream.h"

namespace corvane {

namespace {

FileReport Unopened(int errorNumber) {
    FileReport report;
    report.unopened = true;
    report.failure = SystemFailure(FlipOutcome::InputRefused, errorNumber);
    return report;
}

// Headers neither flip can read are a file that cannot be described; headers only the re-saving
// flip cannot read (a small OS/2 file) are described. A failed read is the system's.
FileReport Judged(FileReport report) {
    const LayoutRefusal refusal = report.check.layout.refusal;
    const bool unreadable = refusal == LayoutRefusal::NoSignature || refusal == LayoutRefusal::HeadersCutShort;
    if (report.check.systemError != 0) {
        report.failure = ReadFailure(report.check.systemError, {});
    } else if (unreadable && !report.layout.Flippable()) {
        report.failure.outcome = FlipOutcome::InputRefused;
        report.failure.reason = report.check.reason;
    }
    return report;
}

// A run-length stream is read through as the exact flip reads it before it writes, so that the
// report takes what the flip takes: the stream's length and the rows missing where it breaks off, or
// the flip's refusal of it. A picture the flip refuses by its size is not read.
void ReadRunLengthStream(std::FILE* file, FileReport& report) {
    ExactLayout& layout = report.layout;
    if (!layout.RunLength() || !layout.Flippable() || !AdmitToFlipExactly(layout)) return;
    RleMirrorPlan plan;
    const std::optional<FlipResult> failure = AdmitRleStream(file, layout, FlipDirection::LeftToRight, plan);
    if (!failure) return;
    if (failure->systemError != 0) {
        report.failure = *failure;
    } else {
        layout.refusal = failure->reason;
    }
}

FileReport ReportOpenPipe(std::FILE* input) {
    FileReport report;
    StagedPipe staged = StagePipeHead(input);
    if (!staged.copy) {
        report.failure = staged.failure;
        return report;
    }
    report.check = CheckStream(staged.copy.get());
    report.layout = ReadExactLayoutAt(staged.copy.get(), staged.bytesRead);
    report = Judged(std::move(report));
    report.headsOnly = static_cast<bool>(report.failure);
    return report;
}

FileReport ReportNamed(const char* path) {
    if (NamesNoFile(path)) return Unopened(ENOENT);
    if (IsFolderPath(path)) return Unopened(EISDIR);
    errno = 0;
    const FileHandle file = OpenForReading(path);
    if (!file) return Unopened(ErrorOr(ENOENT));
    if (!RegularFileLength(file.get())) return ReportOpenPipe(file.get());
    FileReport report;
    report.check = CheckStream(file.get());
    report.layout = ReadExactLayoutOf(file.get());
    report = Judged(std::move(report));
    if (report.failure) ReadRunLengthStream(file.get(), report);
    return report;
}

FileReport OutOfMemory() {
    FileReport report;  // no memory for the words
    report.failure.outcome = FlipOutcome::InputRefused;
    report.failure.systemError = ENOMEM;
    return report;
}

}  // namespace

FileReport ReportFile(const char* path) noexcept {
    try {
        return ReportNamed(path);
    } catch (...) {
        return OutOfMemory();
    }
}

#if defined(_WIN32)
FileReport ReportFile(const wchar_t* path) noexcept {
    try {
        const Utf8Paths utf8;
        const std::optional<std::string> narrow = Utf8PathOf(path);
        return ReportNamed(narrow ? narrow->c_str() : nullptr);
    } catch (...) {
        return OutOfMemory();
    }
}
#endif

FileReport ReportPipe(std::FILE* input) noexcept {
    try {
        return ReportOpenPipe(input);
    } catch (...) {
        return OutOfMemory();
    }
}

}  // namespace corvane
