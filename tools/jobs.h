#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <corvane/file_check.h>
#include <corvane/flip.h>

#include "messages.h"

// What bmpflip does: flip one file or many (file_info.h shows files' headers). One flip prints
// nothing: it answers the lines made in messages.h for main to print. A batch prints each file's
// line as that file is done, through progress.h.

// As INPUT, standard input; as OUTPUT, standard output.
inline constexpr const char* kStandardStreamPath = "-";

// Pictures of more pixels than this are refused by default where the flip would hold them in
// memory whole: 2^28 pixels, a 1 GiB pixel grid. Every other flip reads and writes a block of rows
// at a time, whatever the picture's size. A limit the user gives with --max-pixels holds for every
// picture.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 28;

// The flip's options as bmpflip sets them by default: a file cut short (missing rows) is refused,
// since its headers alone decide how large the mirror becomes (a 54-byte file can claim a picture of
// 1 GiB); --fill-missing flips it with the missing rows filled in.
inline constexpr corvane::FlipOptions kDefaultFlipOptions{
    .maxPixels = 0, .maxPixelsHeldWhole = kDefaultMaxPixels, .refuseCutShort = true};

// ---- one file ----

// How bmpflip treats the user's files and what it tells about them.
struct Manners {
    bool noClobber = false;  // -n, --no-clobber: an existing output is kept, not replaced
    bool verbose = false;    // -v: each file written is named
    bool quiet = false;      // -q: no warnings (errors are still shown)
};

struct FlipRequest {
    std::string inputPath;   // as ArgumentsOf gives names (host_io.h)
    std::string outputPath;  // as ArgumentsOf gives names (host_io.h)
    corvane::FlipDirection direction = corvane::FlipDirection::TopToBottom;
    corvane::FlipOptions options = kDefaultFlipOptions;  // --max-pixels, --strict, --fill-missing
    bool resave = false;  // --resave: the file the library's BMPFlip writes, not the exact flip
    Manners manners;
    // OUTPUT naming an existing folder means FOLDER/NAME, NAME the input's own name (as cp takes it).
    bool outputMayNameFolder = false;
    // Counts the output once it is whole, before a signal may end the process (a batch's summary).
    std::atomic<std::uint64_t>* writtenCount = nullptr;
};

struct FlipOutcome {
    std::optional<FlipFailure> failure;  // none when the mirror was written or the output kept
    std::uint64_t inputBytes = 0;        // what the input held, as far as it was read
    std::string notes;                   // lines for standard error about a file written or kept (warnings, -v)
};

// Flips one file through the library's exact flip (every byte but the pixels' order kept), or with
// `resave` through the flip BMPFlip makes; either refuses pictures beyond the pixel limit (and, when
// asked, files cut short) before reading a row. Several threads may flip different files at once.
FlipOutcome FlipOneFile(const FlipRequest& request);

// ---- many files ----

struct BatchRequest {
    std::vector<std::string> inputPaths;
    std::string outputFolder;  // empty: each input is replaced by its mirror
    corvane::FlipDirection direction = corvane::FlipDirection::TopToBottom;
    corvane::FlipOptions options = kDefaultFlipOptions;
    bool resave = false;
    unsigned jobs = 1;  // files flipped at a time
    Manners manners;
};

// Flips every input, several at a time, reporting each failed file on standard error. Answers the
// exit status: 0 when every mirror was written, otherwise the highest status of a failed file.
int FlipBatch(const BatchRequest& request);

// One FILE of a batch: what to flip, or why it is refused without being read.
struct PlannedFlip {
    FlipRequest request;
    std::optional<FlipFailure> refusal;
};

// Each input replaced by its mirror (`outputFolder` empty) or mirrored into `outputFolder` under its
// own name, with the other `settings` of a flip. A file already in the folder is refused rather than
// replaced; so is a file named again, by the same path, another spelling of it, a symbolic link or
// a hard link (the same device and inode), and every later file that would write the same output as
// an earlier one (another file of the same name).
std::vector<PlannedFlip> PlanBatch(const std::vector<std::string>& inputPaths, const std::string& outputFolder,
                                   const FlipRequest& settings);
