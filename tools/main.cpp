/*
 * Entry point of bmpflip: it parses the arguments and sends each action to help, version, the
 * header listing, a batch flip or a single flip, then turns the result into an exit status.
 * RunTool surrounds the whole run. Before any work it holds the closed standard descriptors and
 * takes over the ending signals. It reports any std::exception that escapes Run as an unexpected
 * failure, and it gives the signals back before it returns. Each failure goes through Complain,
 * which prints the failure's line on standard error and answers its status.
 */
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <corvane/ending_signals.h>

#include "command_line.h"
#include "file_info.h"
#include "host_io.h"
#include "jobs.h"
#include "messages.h"

namespace {

int RunFlip(const CommandLine& commandLine) {
    const bool toStandardOutput = commandLine.outputPath == kStandardStreamPath;
    // A single flip to standard output is refused when that output is a terminal, before any input
    // is opened.
    if (toStandardOutput && StandardOutputIsTerminal()) return Complain(ReportTerminalOutput());
    // The closed-pipe handling is set up only when the picture goes to standard output.
    if (toStandardOutput) SurviveClosedPipes();
    const FlipOutcome outcome =
        FlipOneFile(FlipRequest{commandLine.inputPath, commandLine.outputPath, commandLine.direction,
                                commandLine.options, commandLine.resave, commandLine.manners, true});
    // The outcome's notes are printed before any failure line, so a warning comes before the
    // complaint.
    std::fputs(outcome.notes.c_str(), stderr);
    if (!outcome.failure) return kExitWritten;
    // A write failure on standard output whose reader has gone is passed to EndForClosedPipe with
    // the cannot-write status, instead of being complained about here.
    if (toStandardOutput && outcome.failure->exitStatus == kExitCannotWrite && StandardOutputReaderGone()) {
        EndForClosedPipe(kExitCannotWrite);
    }
    return Complain(*outcome.failure);
}

int RunBatch(const CommandLine& commandLine) {
    const bool intoFolder = commandLine.action == CommandLine::Action::FlipIntoFolder;
    std::error_code error;
    // The error_code overload does not throw, so a path that cannot be checked is reported the
    // same way as a missing folder.
    if (intoFolder && !std::filesystem::is_directory(HostPath(commandLine.outputFolder), error)) {
        return Complain(ReportNoOutputFolder(QuoteName(commandLine.outputFolder)));
    }
    // More threads than this would only wait for the disk and for each other.
    const unsigned processors = ProcessorsAvailable();
    const unsigned mostJobs = processors * kJobsPerProcessor;
    // A -j of 0 means the processor count. Anything above processors times kJobsPerProcessor is
    // lowered: -j 40 on 4 processors becomes 16, with a note unless the run is quiet.
    unsigned jobs = commandLine.jobs > 0 ? commandLine.jobs : processors;
    if (jobs > mostJobs) {
        if (!commandLine.manners.quiet) std::fputs(JobsLoweredNote(jobs, mostJobs, processors).c_str(), stderr);
        jobs = mostJobs;
    }
    return FlipBatch(BatchRequest{commandLine.batchPaths, commandLine.outputFolder, commandLine.direction,
                                  commandLine.options, commandLine.resave, jobs, commandLine.manners});
}

int ShowHeaders(const CommandLine& commandLine) {
    return ShowFileInfo(
        InfoRequest{commandLine.batchPaths, commandLine.json, {commandLine.options, commandLine.resave}});
}

int Run(const std::vector<std::string>& arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.ok) return Complain(ReportBadArguments(parsed.error));
    switch (parsed.commandLine.action) {
        case CommandLine::Action::ShowHelp: std::printf("%s\n\n%s", kUsageLine, kHelpText); return kExitWritten;
        case CommandLine::Action::ShowVersion:
            std::printf("bmpflip %s\n", CORVANE_BMP_FLIP_VERSION);
            return kExitWritten;
        case CommandLine::Action::ShowHeaders: return ShowHeaders(parsed.commandLine);
        case CommandLine::Action::FlipInPlace:
        case CommandLine::Action::FlipIntoFolder: return RunBatch(parsed.commandLine);
        // A plain flip leaves the switch and is handled by RunFlip below it.
        case CommandLine::Action::Flip: break;
    }
    return RunFlip(parsed.commandLine);
}

// The arguments are converted inside, where a failure is reported like any other.
template <typename Character>
int RunTool(int argc, Character** argv) {
    // Before anything is opened, and before any thread starts.
    HoldClosedStandardDescriptors();
    // The signals are given back after Run both when it returns and when it throws, because the
    // catch keeps control inside this function.
    corvane::TakeOverEndingSignals();
    int status = kExitWritten;
    try {
        status = Run(ArgumentsOf(argc, argv));
    } catch (const std::exception& error) {
        status = Complain(ReportUnexpected(error.what()));
    }
    corvane::GiveBackEndingSignals();
    return status;
}

}  // namespace

// On Windows the arguments are read as the UTF-16 they are, not through the ANSI code page.
#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return RunTool(argc, argv); }
#else
// Elsewhere the arguments arrive as the char strings the system passes.
int main(int argc, char** argv) { return RunTool(argc, argv); }
#endif
