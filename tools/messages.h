#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <corvane/file_check.h>
#include <corvane/flip.h>

// Everything bmpflip says on standard error, and every exit status, is worded here; progress.h only
// draws the batch's progress line around these lines.

// What bmpflip's exit status tells; a batch exits with the highest status of its files.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitCannotRead = 1;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitCannotWrite = 3;

// Why one file was not flipped.
enum class Failure {
    CannotRead,           // the input is not a BMP file the library reads
    CannotWrite,          // the output could not be written completely
    CannotCopyInput,      // a pipe or standard input could not be copied to a temporary file
    CannotHoldOutput,     // the mirror bound for standard output could not be held in a temporary file
    CannotOpen,           // --info: the file cannot be opened at all
    InputInOutputFolder,  // --output-dir would replace the input by its own mirror
    WrittenTwice,         // an earlier file of the same batch writes the same output
    NamedTwice,           // the same file was named earlier in the same batch
};

// A failure: its exit status and the whole line bmpflip prints on standard error.
struct FlipFailure {
    int exitStatus = 0;
    std::string message;
};

// Every failure's message is made here: "bmpflip: WHAT: PATH", and ": REASON" after it when the
// reason is known. `shownPath` is a name already quoted (QuoteName) or a stream's name.
FlipFailure ReportFailure(Failure failure, const std::string& shownPath, const std::string& reason = "");
// A flip that failed, in the library's words: the input refused (too large, cut short without
// --fill-missing, or for the reason the library gives) or the output not written.
FlipFailure ReportFlipFailure(const corvane::FlipResult& result, const std::string& shownInput,
                              const std::string& shownOutput);
// The words a refusal by the options adds, the same in a flip's message and in --info's verdict:
// "picture too large: 9 x 9 pixels exceeds the limit of 10 (see --max-pixels)", and
// "cut short: 3 of 10 rows missing (--fill-missing flips it)".
std::string TooLargeReason(const std::string& reason);
std::string CutShortReason(const std::string& reason);
// Arguments bmpflip does not take: why (the command line's complaint), then the usage.
FlipFailure ReportBadArguments(const std::string& error);
FlipFailure ReportNoOutputFolder(const std::string& shownFolder);
// A picture's bytes would only garble a terminal.
FlipFailure ReportTerminalOutput();
// What nothing else caught (the system out of memory, say).
FlipFailure ReportUnexpected(const std::string& what);

// Prints the failure's line on standard error and answers its exit status.
int Complain(const FlipFailure& failure);

// -j N beyond kJobsPerProcessor files at a time for each processor: the note on standard error.
inline constexpr unsigned kJobsPerProcessor = 4;
std::string JobsLoweredNote(unsigned asked, unsigned used, unsigned processors);

// An input cut short in its rows, flipped with its missing rows filled in (--fill-missing): the
// warning line.
std::string CutShortWarning(const std::string& shownInput, const corvane::FlipResult& result);

// --no-clobber found the output there: the note that it was kept.
std::string KeptNote(const std::string& shownOutput);
// A batch ended by a signal: how many of its files were written.
std::string StoppedSummary(const char* signalName, std::size_t written, std::size_t total);
// -v: the line naming a file written.
std::string WrittenNote(const std::string& shownOutput);

// The parts of a batch's progress line, most important first ("bmpflip: 3 of 10 files", "1.2 s",
// "2.5 files/s", "4.0 MiB/s"), for progress.h to fit to the terminal.
std::vector<std::string> ProgressParts(std::size_t filesDone, std::size_t totalFiles, double seconds,
                                       std::uint64_t bytesDone);

// ---- reasons, the part after the name ----

// The system's text for an error number ("No space left on device").
std::string SystemReason(int errorNumber);

// ---- names ----

// A file name as messages show it, in the shell's own quoting so that it can be pasted back into a
// command: plain names ("a.bmp", "photos/b-1.bmp") as they are, others in single quotes
// ('a b.bmp', 'x: No such file or directory'), in double quotes when they hold a single quote and
// nothing the shell expands there ("it's.bmp"), and as $'...' with escapes when they hold control
// characters or bytes that are not UTF-8 ($'\033[31mred.bmp'). Nothing a terminal acts on is ever
// passed through.
std::string QuoteName(const std::string& name);

// The names of the standard streams in messages.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";
