#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the tool asks of the host system: paths, files, the standard streams, the terminal and the
// processors.

// ---- paths and files ----

// The tool's arguments as it holds them: on POSIX systems the bytes it was given, whatever their
// encoding; on Windows the UTF-16 command line as UTF-8, an unpaired surrogate kept as the bytes of
// its value (Utf16ToUtf8ForShowing), so that such a name is still shown whole.
#if defined(_WIN32)
std::vector<std::string> ArgumentsOf(int count, wchar_t** arguments);
#else
std::vector<std::string> ArgumentsOf(int count, char** arguments);
#endif

// A name as the host's file functions take it: its bytes as they are on POSIX systems, its UTF-16
// form on Windows. Empty on Windows for a name that is not valid UTF-8 (see UnusableNameReason).
std::filesystem::path HostPath(std::string_view name);

// Why no file can be reached by `name`, for a name the system is never asked about: on Windows a
// name holding an unpaired surrogate. None on POSIX systems, which take any bytes and answer for
// themselves (an empty name: "No such file or directory"). The flips take every other name by its
// UTF-16 form.
std::optional<std::string> UnusableNameReason(const std::string& name);

// The last part of a name ("a.bmp" of "photos/a.bmp"), as the tool holds names.
std::string FileName(const std::string& path);

// The folder as the user wrote it, then the name: "photos/a.bmp", also from "photos/".
std::string PathInFolder(const std::string& folder, const std::string& name);

// Whether two paths name the same existing file (links followed).
bool SameFile(const std::string& first, const std::string& second);

// ---- the standard streams ----

// Called first in main: standard input, output or error closed when bmpflip started (`bmpflip a.bmp
// - >&-`) is given a stand-in that reads and writes nothing (each read or write fails with "Bad file
// descriptor"), so that no file bmpflip or the library opens takes its number and is then taken
// for that stream, or has messages written into it.
void HoldClosedStandardDescriptors();

// Whether standard input (0), output (1) or error (2) was closed when bmpflip started.
bool ClosedAtStart(int standardDescriptor);

// Whether `path` leads to a standard stream that was closed when bmpflip started (/dev/fd/1,
// /dev/stdout or /proc/self/fd/1 with standard output closed): the system would not have found it.
bool NamesClosedStandardStream(const std::string& path);

// Makes `stream` carry bytes unchanged (Windows otherwise turns line ends and stops at Ctrl-Z).
void UseBinaryMode(std::FILE* stream);

bool StandardErrorIsTerminal();

// True when standard output is a terminal: a picture's bytes would only garble it.
bool StandardOutputIsTerminal();

// A reader that leaves a pipe early then makes writes to standard output fail instead of ending the
// process, so that temporary files are still removed and the failure is reported.
void SurviveClosedPipes();

// True when standard output is a pipe that its reader has closed (`bmpflip a.bmp - | head -c10`).
bool StandardOutputReaderGone();

// Ends the process as a filter whose reader went away ends: quietly, by SIGPIPE (status 141 in the
// shell). Called once every temporary file is gone; where there is no SIGPIPE, exits with
// `otherwiseStatus`.
[[noreturn]] void EndForClosedPipe(int otherwiseStatus);

// ---- terminal and processors ----

// The width in columns of the terminal on standard error: what the terminal says, else the COLUMNS
// variable, else 80.
std::size_t TerminalWidth();

// The processors this process may run on, at least 1.
unsigned ProcessorsAvailable();
