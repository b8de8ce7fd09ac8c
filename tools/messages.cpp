#include "messages.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>

#include "command_line.h"

namespace {

struct FailureWording {
    int exitStatus;
    const char* text;
};

FailureWording WordingOf(Failure failure) {
    switch (failure) {
        case Failure::CannotRead: return {kExitCannotRead, "cannot read BMP file"};
        case Failure::CannotWrite: return {kExitCannotWrite, "cannot write BMP file"};
        case Failure::CannotCopyInput: return {kExitCannotRead, "cannot copy the input to a temporary file"};
        case Failure::CannotOpen: return {kExitCannotRead, "cannot open file"};
        case Failure::InputInOutputFolder:
            return {kExitCannotWrite, "input already in the output folder, not replaced"};
        case Failure::WrittenTwice:
            return {kExitCannotWrite, "another file of the same name was written there, not replaced"};
        case Failure::NamedTwice: return {kExitCannotWrite, "named twice, flipped once"};
    }
    return {kExitCannotWrite, "cannot flip"};
}

// "127 x 64", as the library's reasons write a size.
std::string SizeOf(const corvane::StoredLayout& layout) {
    return std::to_string(layout.width) + " x " + std::to_string(layout.height);
}

std::string RowsMissing(std::uint64_t missingRows, std::int32_t height) {
    return "cut short: " + std::to_string(missingRows) + " of " + std::to_string(height) + " rows missing";
}

}  // namespace

FlipFailure ReportFailure(Failure failure, const std::string& shownPath, const std::string& reason) {
    const FailureWording wording = WordingOf(failure);
    const std::string explanation = reason.empty() ? "" : ": " + reason;
    return {wording.exitStatus, std::string("bmpflip: ") + wording.text + ": " + shownPath + explanation + "\n"};
}

FlipFailure ReportPictureTooLarge(const corvane::FileCheck& check, std::uint64_t maxPixels,
                                  const std::string& shownPath) {
    return {kExitCannotRead, "bmpflip: picture too large: " + SizeOf(check.layout) + " pixels exceeds the limit of " +
                                 std::to_string(maxPixels) + " (see --max-pixels): " + shownPath + "\n"};
}

FlipFailure ReportBadArguments(const std::string& error) {
    return {kExitBadArguments, "bmpflip: " + error + "\n" + kUsageLine + "\n"};
}

FlipFailure ReportPathsNotUtf8() { return ReportBadArguments("paths must be valid UTF-8"); }

FlipFailure ReportNoOutputFolder(const std::string& shownFolder) {
    return ReportBadArguments("--output-dir needs an existing folder: " + shownFolder);
}

FlipFailure ReportTerminalOutput() {
    return {kExitBadArguments,
            "bmpflip: standard output is a terminal: not writing a picture there (redirect it, or name an OUTPUT "
            "file)\n"};
}

FlipFailure ReportUnexpected(const std::string& what) { return {kExitCannotWrite, "bmpflip: " + what + "\n"}; }

int Complain(const FlipFailure& failure) {
    std::fputs(failure.message.c_str(), stderr);
    return failure.exitStatus;
}

FlipFailure ReportCutShort(const std::string& shownInput, std::uint64_t missingRows, std::int32_t height) {
    return ReportFailure(Failure::CannotRead, shownInput, RowsMissing(missingRows, height) + " (--strict)");
}

std::string CutShortWarning(const std::string& shownInput, std::uint64_t missingRows, std::int32_t height) {
    return "bmpflip: warning: " + shownInput + ": " + RowsMissing(missingRows, height) +
           ", filled in (--strict refuses it)\n";
}

std::vector<std::string> ProgressParts(std::size_t filesDone, std::size_t totalFiles, double seconds,
                                       std::uint64_t bytesDone) {
    constexpr double kBytesPerMiB = 1024.0 * 1024.0;
    const double perSecond = seconds > 0 ? 1.0 / seconds : 0.0;
    const auto formatted = [](const char* format, double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    return {"bmpflip: " + std::to_string(filesDone) + " of " + std::to_string(totalFiles) + " files",
            formatted("%.1f s", seconds), formatted("%.1f files/s", static_cast<double>(filesDone) * perSecond),
            formatted("%.1f MiB/s", static_cast<double>(bytesDone) / kBytesPerMiB * perSecond)};
}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

std::string ReadFailureReason(const corvane::FileCheck& check) {
    // Headers the library accepts leave only the pixel grid it could not allocate.
    if (check.Accepted()) return "not enough memory for " + SizeOf(check.layout) + " pixels";
    return check.reason;
}

std::string OversizeReason(const corvane::FileCheck& check) {
    if (!check.Accepted()) return "";
    const auto written = check.WrittenFileBytes();
    if (written && *written <= std::numeric_limits<std::uint32_t>::max()) return "";
    const std::string size = written ? std::to_string(*written) + " bytes" : "more than 2^64 bytes";
    return "the mirror would take " + size + ", and a BMP file holds at most 4 GiB";
}
