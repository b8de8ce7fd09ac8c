#pragma once

// What a file's headers say, as a listing shows it (bmpflip --info): both headers, the layout the
// exact flip reads, and what each flip makes of the file; read from the file's start, never its
// pixels, but a run-length stream, which is read through as the exact flip reads it before it writes
// (so a stream the flip refuses is refused here too). Threads: calls on different files may run at
// once.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <corvane/exact_flip.h>
#include <corvane/file_check.h>
#include <corvane/flip.h>
#include <corvane/pipe_flip.h>

namespace corvane {

struct FileReport {
    FileCheck check;         // the headers, and what the re-saving flip takes
    ExactLayout layout;      // the layout as the exact flip reads it, a run-length stream read through
    bool headsOnly = false;  // a pipe read up to its pixels: its rows are not known
    // Flipped unless the file cannot be described: it cannot be opened (`unopened`) or read, a
    // pipe's headers could not be held in the temporary folder (temporaryFileFailed), or it holds
    // no headers either flip reads (no "BM" signature, fewer bytes than the headers take).
    FlipResult failure;
    bool unopened = false;
};

// The file at `path` (the library's narrow path, as CheckFile takes it); a FIFO or a device is read
// as ReportPipe reads it, a folder is not opened (EISDIR).
FileReport ReportFile(const char* path) noexcept;

#if defined(_WIN32)
// The same for a path in UTF-16, as FlipFile's UTF-16 overload takes it.
FileReport ReportFile(const wchar_t* path) noexcept;
#endif

// The file a pipe gives (standard input), read from where it stands up to its pixels and no further.
FileReport ReportPipe(std::FILE* input) noexcept;

// What a flip with `method` and `options` makes of the reported file, judged by its headers.
struct FlipVerdict {
    bool flips = false;
    // Why not: the refusal's kind (AbovePixelLimit, CutShort, ...; None for the layout itself) and
    // its words. For a file cut short that flips with its missing rows filled in, `reason` says
    // which rows ("3 of 10 rows missing") and `missingRows` counts them.
    LayoutRefusal refusal = LayoutRefusal::None;
    std::string reason;
    std::uint64_t missingRows = 0;
};

FlipVerdict JudgeFlip(const FileReport& report, FlipMethod method, const FlipOptions& options) noexcept;

// The listing as lines "name: value": the header fields in file order (those within the size the
// info header gives itself; an OS/2 1.x header with its own 16-bit fields), then the layout, then
// whether each flip takes the file ("flip: yes", "--resave: no: REASON").
std::string ReportText(const FileReport& report);

// The same as members of one JSON object, without its braces: "fileHeader":{...},"headerBytes":...
std::string ReportJsonMembers(const FileReport& report);

// `text` as a JSON string, quotes included: '"', '\' and control characters escaped, any byte that
// does not belong to valid UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace corvane
