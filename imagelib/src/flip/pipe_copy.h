#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>

#include <corvane/flip.h>

#include "file_handle.h"

namespace corvane {

// A file read once from a pipe (standard input, a FIFO, a device), copied into a scratch file that a
// flip can then read a block of rows at a time, from any place.
struct StagedPipe {
    FileHandle copy;     // the file's bytes as they arrived, standing at its first byte; null on failure
    FlipResult failure;  // why there is no copy: the flip's refusal, a failed read, or the copy's own failure
    std::uint64_t bytesRead = 0;
};

// Every stager reads the headers first and refuses at once, before anything is copied, what the
// flip with `options` refuses of them; then copies no more than the headers say the file takes, so
// an endless stream is never read to its end and what follows the file stays unread. `source` must
// not have been read through its buffer yet: it is made unbuffered, so that no byte beyond the file
// is taken from it.

// For the re-saving flip: the 54 header bytes and the rows up to the end of the top row. A stream that
// ends early is a file cut short: refused as the flip with `options` refuses one, else copied as it is.
// `scratch`, where given, is the file the copy goes to.
StagedPipe StagePipeForResaving(std::FILE* source, const FlipOptions& options, FileHandle scratch = {});

// ---- the parts every stager uses ----

inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// The copy itself failed: its folder's fault, neither the input's nor the output's.
FlipResult CopyFailure(int errorNumber);

// Copies from `from` into the copy until `from` ends or `limit` bytes were copied, adding them to
// `staged.bytesRead`. Reads ask for no more than `limit`, so an unbuffered `from` gives up no byte
// beyond it. False, with the failure in `staged`, when a read or a write fails.
bool CopyStream(std::FILE* from, std::uint64_t limit, StagedPipe& staged);

bool WriteAll(const void* bytes, std::size_t count, StagedPipe& staged);

// A new scratch file for the copy (unless it has one); false with the failure in `staged` when none
// can be had.
bool CreateCopy(StagedPipe& staged);

// The copy complete, standing at its first byte for the flip to read.
bool Rewind(StagedPipe& staged);

// `staged` without its copy, for a failure.
StagedPipe Failed(StagedPipe staged);

}  // namespace corvane
