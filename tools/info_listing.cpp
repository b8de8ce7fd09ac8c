/*
 * Lists each path's headers and flip verdict, as text blocks or one JSON object a line. Read takes
 * standard input for "-", opens the file, or fills a failure without reading anything; VerdictOf
 * then asks JudgeFlip under the exact or resave method. ShowOne prints one file and reports its
 * failure; ShowFileInfo goes on past failures and answers the largest status.
 */
#include <algorithm>
#include <cstdio>
#include <optional>

#include <corvane/file_report.h>

#include "file_info.h"
#include "host_io.h"
#include "jobs.h"
#include "json_text.h"
#include "messages.h"

namespace {

struct Listed {
    std::string path;       // as the user gave it
    std::string shownName;  // as messages show it
    corvane::FileReport report;
    std::optional<FlipFailure> failure;  // the file cannot be opened, read, or holds no BMP headers
};

std::optional<FlipFailure> FailureOf(const corvane::FileReport& report, const std::string& shown) {
    // A report whose failure member tests true yields no failure; otherwise the first of unopened,
    // a failed temporary copy, or else a read failure picks the message kind.
    if (report.failure) return std::nullopt;
    if (report.unopened) return ReportFailure(Failure::CannotOpen, shown, report.failure.reason);
    if (report.failure.temporaryFileFailed)
        return ReportFailure(Failure::CannotCopyInput, shown, report.failure.reason);
    return ReportFailure(Failure::CannotRead, shown, report.failure.reason);
}

Listed Read(const std::string& path) {
    // The shown name is the standard input's name for "-" and the quoted path otherwise; the
    // report and failure start empty.
    Listed listed{path, path == kStandardStreamPath ? kStandardInputName : QuoteName(path), {}, std::nullopt};
    if (path == kStandardStreamPath) {
        UseBinaryMode(stdin);
        listed.report = corvane::ReportPipe(stdin);
    } else if (NamesClosedStandardStream(path)) {
        // What the system would have said had no file of the tool's taken the stream's number.
        listed.failure = ReportFailure(Failure::CannotOpen, listed.shownName, SystemReason(ENOENT));
        return listed;
    } else if (const auto unusable = UnusableNameReason(path)) {
        listed.failure = ReportFailure(Failure::CannotOpen, listed.shownName, *unusable);
        return listed;
    } else {
        listed.report = corvane::ReportFile(HostPath(path).c_str());
    }
    listed.failure = FailureOf(listed.report, listed.shownName);
    return listed;
}

// A failure's message without the tool's name and line end: "cannot open file: a.bmp: REASON".
std::string ErrorOf(const FlipFailure& failure) {
    std::string text = failure.message;
    const std::string prefix = "bmpflip: ";
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct Verdict {
    bool flips = false;
    std::string text;
};

Verdict VerdictOf(const Listed& listed, const InfoSettings& settings) {
    if (listed.failure) return {false, ErrorOf(*listed.failure)};
    // --resave judges the flip BMPFlip makes, otherwise the exact flip.
    const auto method = settings.resave ? corvane::FlipMethod::Resaved : corvane::FlipMethod::Exact;
    const corvane::FlipVerdict verdict = corvane::JudgeFlip(listed.report, method, settings.options);
    if (verdict.flips)
        return {true, verdict.missingRows == 0 ? "flips" : "flips: " + verdict.reason + ", filled in (--fill-missing)"};
    // The pixel limit is checked before missing rows, so a file both too large and cut short is
    // called too large.
    if (verdict.refusal == corvane::LayoutRefusal::AbovePixelLimit)
        return {false, "refused: " + TooLargeReason(verdict.reason)};
    if (verdict.missingRows > 0) return {false, "refused: " + CutShortReason(verdict.reason)};
    return {false, "refused: " + verdict.reason};
}

std::string Text(const Listed& listed, const InfoSettings& settings, bool named) {
    std::string text = named ? "file: " + listed.shownName + "\n" : "";
    if (listed.failure) return text + "error: " + ErrorOf(*listed.failure) + "\n";
    return text + corvane::ReportText(listed.report) + "verdict: " + VerdictOf(listed, settings).text + "\n";
}

std::string Json(const Listed& listed, const InfoSettings& settings) {
    // For a failed file the verdict's text is the failure message, which becomes the "error"
    // member.
    const Verdict verdict = VerdictOf(listed, settings);
    std::string json = "{";
    // The raw path, not the quoted shown name, with fileBytes added when it is not valid UTF-8.
    json.append(JsonNameMembers("file", listed.path));
    if (listed.failure) return json.append(",\"error\":").append(corvane::JsonString(verdict.text)).append("}\n");
    json.append(",").append(corvane::ReportJsonMembers(listed.report));
    json.append(",\"flips\":").append(verdict.flips ? "true" : "false");
    return json.append(",\"verdict\":").append(corvane::JsonString(verdict.text)).append("}\n");
}

// One file's block or object; its failure also goes to standard error as any failure does, except
// for a single file listed as text, which then shows nothing on standard output.
int ShowOne(const Listed& listed, const InfoRequest& request, bool first) {
    const bool several = request.paths.size() > 1;
    if (request.json) {
        std::fputs(Json(listed, request.settings).c_str(), stdout);
    } else if (several || !listed.failure) {
        // A blank line separates blocks, none before the first.
        if (!first) std::fputs("\n", stdout);
        std::fputs(Text(listed, request.settings, several).c_str(), stdout);
    }
    if (!listed.failure) return kExitWritten;
    // Flushed so the listing reaches standard output before the failure is reported.
    std::fflush(stdout);
    return Complain(*listed.failure);
}

}  // namespace

int ShowFileInfo(const InfoRequest& request) {
    int highest = kExitWritten;
    bool first = true;
    for (const std::string& path : request.paths) {
        // The answer is the largest status any file gave.
        highest = std::max(highest, ShowOne(Read(path), request, first));
        first = false;
    }
    return highest;
}
