/*
 * Words every failure and note bmpflip prints on standard error and pairs each failure kind with
 * its exit status. A failure's line is built the same way every time: "bmpflip: WHAT: PATH", then
 * ": REASON" when there is a reason. Complain prints such a line and answers its status. The
 * library's flip results are mapped onto failure kinds before they are worded.
 */
#include "messages.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>

#include <corvane/temporary_folder.h>

#include "command_line.h"

namespace {

struct FailureWording {
    int exitStatus;
    std::string text;
};

// Problems with reading or opening the input map to status 1. Problems with the output and with
// batch naming map to status 3.
FailureWording WordingOf(Failure failure) {
    switch (failure) {
        case Failure::CannotRead: return {kExitCannotRead, "cannot read BMP file"};
        case Failure::CannotWrite: return {kExitCannotWrite, "cannot write BMP file"};
        case Failure::CannotCopyInput:
            return {kExitCannotRead, "cannot copy the input to " + corvane::TemporaryFolderWords()};
        case Failure::CannotHoldOutput:
            return {kExitCannotWrite, "cannot hold the mirror in " + corvane::TemporaryFolderWords()};
        case Failure::CannotOpen: return {kExitCannotRead, "cannot open file"};
        case Failure::InputInOutputFolder:
            return {kExitCannotWrite, "input already in the output folder, not replaced"};
        case Failure::WrittenTwice:
            return {kExitCannotWrite, "another file of the same name was written there, not replaced"};
        case Failure::NamedTwice: return {kExitCannotWrite, "named twice, flipped once"};
    }
    // This line is reached only for a value outside the enumerators, and it is treated as a write
    // failure.
    return {kExitCannotWrite, "cannot flip"};
}

}  // namespace

FlipFailure ReportFailure(Failure failure, const std::string& shownPath, const std::string& reason) {
    const FailureWording wording = WordingOf(failure);
    // With an empty reason the line ends at the path: "bmpflip: cannot open file: a.bmp". With a
    // reason it becomes "bmpflip: cannot open file: a.bmp: No such file or directory".
    const std::string explanation = reason.empty() ? "" : ": " + reason;
    return {wording.exitStatus, std::string("bmpflip: ") + wording.text + ": " + shownPath + explanation + "\n"};
}

std::string TooLargeReason(const std::string& reason) { return "picture too large: " + reason + " (see --max-pixels)"; }

std::string CutShortReason(const std::string& reason) { return reason + " (--fill-missing flips it)"; }

FlipFailure ReportFlipFailure(const corvane::FlipResult& result, const std::string& shownInput,
                              const std::string& shownOutput) {
    // The output failure is checked before any refusal. A failed read whose output already took
    // bytes keeps the read's wording but exits with status 3.
    if (result.outcome == corvane::FlipOutcome::OutputFailed && result.inputReadFailed) {
        // The output already took bytes it cannot give back: a failed save, though the read failed.
        FlipFailure failure = ReportFailure(Failure::CannotRead, shownInput, result.reason);
        failure.exitStatus = kExitCannotWrite;
        return failure;
    }
    if (result.outcome == corvane::FlipOutcome::OutputFailed)
        return ReportFailure(Failure::CannotWrite, shownOutput, result.reason);
    if (result.refusal == corvane::LayoutRefusal::AbovePixelLimit)
        return {kExitCannotRead, "bmpflip: " + TooLargeReason(result.reason) + ": " + shownInput + "\n"};
    if (result.refusal == corvane::LayoutRefusal::CutShort)
        return ReportFailure(Failure::CannotRead, shownInput, CutShortReason(result.reason));
    return ReportFailure(Failure::CannotRead, shownInput, result.reason);
}

FlipFailure ReportBadArguments(const std::string& error) {
    // The usage line follows on a line of its own. Both the folder and terminal complaints share
    // status 2.
    return {kExitBadArguments, "bmpflip: " + error + "\n" + kUsageLine + "\n"};
}

FlipFailure ReportNoOutputFolder(const std::string& shownFolder) {
    return ReportBadArguments("--output-dir needs an existing folder: " + shownFolder);
}

FlipFailure ReportTerminalOutput() {
    return {kExitBadArguments,
            "bmpflip: standard output is a terminal: not writing a picture there (redirect it, or name an OUTPUT "
            "file)\n"};
}

std::string JobsLoweredNote(unsigned asked, unsigned used, unsigned processors) {
    // For example, JobsLoweredNote(40, 16, 4) gives "bmpflip: -j 40 lowered to 16: at most 4 files
    // at a time for each of the 4 processors".
    const std::string per =
        processors == 1 ? "for the one processor" : "for each of the " + std::to_string(processors) + " processors";
    return "bmpflip: -j " + std::to_string(asked) + " lowered to " + std::to_string(used) + ": at most " +
           std::to_string(kJobsPerProcessor) + " files at a time " + per + "\n";
}

// Anything unexpected exits with the cannot-write status, 3.
FlipFailure ReportUnexpected(const std::string& what) { return {kExitCannotWrite, "bmpflip: " + what + "\n"}; }

int Complain(const FlipFailure& failure) {
    std::fputs(failure.message.c_str(), stderr);
    return failure.exitStatus;
}

std::string CutShortWarning(const std::string& shownInput, const corvane::FlipResult& result) {
    // The library words the missing rows from their count and the picture's height.
    return "bmpflip: warning: " + shownInput + ": " +
           corvane::DescribeMissingRows(result.missingRows, result.layout.height) + ", filled in (--fill-missing)\n";
}

std::string KeptNote(const std::string& shownOutput) {
    return "bmpflip: " + shownOutput + " exists, kept (--no-clobber)\n";
}

std::string StoppedSummary(const char* signalName, std::size_t written, std::size_t total) {
    return std::string("bmpflip: stopped by ") + signalName + ": " + std::to_string(written) + " of " +
           std::to_string(total) + " files written\n";
}

std::string WrittenNote(const std::string& shownOutput) { return "bmpflip: written: " + shownOutput + "\n"; }

std::vector<std::string> ProgressParts(std::size_t filesDone, std::size_t totalFiles, double seconds,
                                       std::uint64_t bytesDone) {
    constexpr double kBytesPerMiB = 1024.0 * 1024.0;
    // Zero elapsed seconds gives rates of 0 rather than a division by zero. Five files and 8 MiB
    // in 2.0 s give "2.5 files/s" and "4.0 MiB/s".
    const double perSecond = seconds > 0 ? 1.0 / seconds : 0.0;
    const auto formatted = [](const char* format, double value) {
        char text[64];
        // snprintf cuts anything longer than 63 characters.
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    return {"bmpflip: " + std::to_string(filesDone) + " of " + std::to_string(totalFiles) + " files",
            formatted("%.1f s", seconds), formatted("%.1f files/s", static_cast<double>(filesDone) * perSecond),
            formatted("%.1f MiB/s", static_cast<double>(bytesDone) / kBytesPerMiB * perSecond)};
}

// The message is the generic category's text for that errno value.
std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }
