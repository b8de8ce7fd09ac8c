#pragma once

// Mirrors a BMP file into another (or onto itself), straight from its stored rows a block at a time
// where the input is a regular file, else through the pixel grid; both ways write the same bytes.
// Threads: concurrent flips of different files are safe; each call keeps its state on its own and
// opens and closes its own files. Any thread may change the library-wide pixel limit meanwhile; a
// flip reads it as it stands when it checks.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include <corvane/file_check.h>

namespace corvane {

enum class FlipDirection {
    TopToBottom,
    LeftToRight,
    Unmirrored,  // writes the picture as the library saves it, unmirrored
    Both,        // top-to-bottom and left-to-right at once (turned half a turn), in one pass
};

// A direction as a number, as BMPFlip and bmpflip --direction take it: 0 top-to-bottom, 1
// left-to-right; any other value writes the picture unmirrored. (The C function refuses other values.)
FlipDirection DirectionOfNumber(int direction) noexcept;

enum class FlipOutcome {
    Flipped,       // the input was read and the mirrored file written
    InputRefused,  // the input is missing, unreadable, not an accepted BMP file, refused by the options,
                   // a picture whose mirror would not fit a BMP file (4 GiB), or changed while it was
                   // read; nothing was written
    OutputFailed,  // the output could not be written completely
    OutputKept,    // FlipOptions::keepExistingOutput: a file had the output's name; nothing was written
};

// What a flip refuses beyond what the library refuses anyway. Every limit is checked once the headers
// were read, before any row is.
struct FlipOptions {
    // A picture of more pixels is refused (LayoutRefusal::AbovePixelLimit); 0: no limit.
    std::uint64_t maxPixels = 0;
    // The same, only where the flip must hold the whole picture in memory: an input read once (a
    // pipe, a FIFO, a device) where no copy of it can be had in the system's temporary folder, or a
    // file flipped onto itself where no temporary file can be had beside it and no copy of it in
    // the system's temporary folder either (and FlipStream). The exact flip holds it against a
    // run-length picture too, whose mirror its stream does not bound.
    std::uint64_t maxPixelsHeldWhole = 0;
    // A file that does not hold all its rows is refused (LayoutRefusal::CutShort) instead of being
    // flipped with the missing rows filled in as loading fills them.
    bool refuseCutShort = false;
    // A file that has the output's name (a link leading nowhere too) is kept: the flip answers
    // OutputKept without opening the input, and one that takes the name while the flip writes is
    // kept too (the finished file is given the name by a call that never replaces, and discarded).
    bool keepExistingOutput = false;
    // Where given, increased by one once the output has taken its name (or been written in place
    // whole), while SIGINT, SIGTERM and SIGHUP still wait for it: a program that ends on a signal
    // after SettleFilesForExit reads how many files were written, none missed.
    std::atomic<std::uint64_t>* placedCount = nullptr;
};

struct FlipResult {
    FlipOutcome outcome = FlipOutcome::Flipped;
    // Why the input was refused or the output failed: the format's words ("run-length compression
    // (RLE8)") or the system's ("No such file or directory"); empty once flipped.
    std::string reason;
    // The system's error number behind a failed open, read or write; 0 when the failure is not the
    // system's (a refused file, a picture too large for the format).
    int systemError = 0;
    // A read of the input failed, or the input changed while it was read: the reason is the input's,
    // also where bytes had already gone to an output written directly (a pipe, a file written in
    // place) and the outcome is OutputFailed.
    bool inputReadFailed = false;
    // The failure was in a file of the flip's own in the system's temporary folder, neither the
    // input's nor the output's: the copy of an input read from a pipe (InputRefused), or the mirror
    // held for an output descriptor (OutputFailed; <corvane/pipe_flip.h>).
    bool temporaryFileFailed = false;
    // The input's bytes as the flip took them: a regular file's length, or what was taken from an
    // input that gives its bytes once (a pipe, a FIFO, standard input), which the flip copies first.
    std::uint64_t inputBytes = 0;
    // Why the headers were refused; None when they were accepted (or never read).
    LayoutRefusal refusal = LayoutRefusal::None;
    // The input's layout as far as its headers were read.
    StoredLayout layout;
    // Rows the input does not hold whole, filled in by the flip (or the reason it was refused).
    std::uint64_t missingRows = 0;

    explicit operator bool() const { return outcome == FlipOutcome::Flipped; }
};

// Paths are the library's narrow paths, as Load and Save take them: the system's bytes on POSIX,
// the ANSI code page on Windows (which the UTF-16 overload below does without). An existing regular output is
// replaced only once every byte was written; what a failed flip leaves of an output written in place
// (a pipe, a device, a file whose folder takes no temporary file) is as Save describes.
FlipResult FlipFile(const char* inputPath, const char* outputPath, FlipDirection direction,
                    const FlipOptions& options = {}) noexcept;

#if defined(_WIN32)
// The same for paths in UTF-16, as Windows names files: every name a folder can hold is reached,
// whatever the ANSI code page the narrow paths are read in. A null path, or one that is not whole
// UTF-16 (an unpaired surrogate), names no file.
FlipResult FlipFile(const wchar_t* inputPath, const wchar_t* outputPath, FlipDirection direction,
                    const FlipOptions& options = {}) noexcept;
#endif

// The same for a file held in a stream rather than named by a path: `input` holds the file's
// `inputLength` bytes from its start and can be read from any place (a memory stream over a byte
// buffer, a regular file); the flipped file is written to `output` from where it stands, then
// flushed: byte for byte what FlipFile writes for a file of those bytes, with the same result. The
// picture is held in memory whole, so options.maxPixelsHeldWhole applies. What the headers place
// beyond `inputLength` is missing, as in a file cut short. Nothing is committed: after a failure the
// output holds part of the file, for the caller to discard. Both streams stay the caller's, open.
FlipResult FlipStream(std::FILE* input, std::uint64_t inputLength, std::FILE* output, FlipDirection direction,
                      const FlipOptions& options = {}) noexcept;

// What a flip with `options` answers for a file of this check before it reads a row: Flipped when
// the flip would go on, else the refusal (or the output that cannot be written) with its reason.
// `heldWhole` says whether the flip would hold the picture in memory whole. A caller that must
// refuse before it hands a file over (a stream copied first) refuses by the flip's own rule.
FlipResult AdmitToFlip(const FileCheck& check, const FlipOptions& options, bool heldWhole = false) noexcept;

}  // namespace corvane
