#pragma once

#include <cstdint>
#include <cstdio>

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

// Both stagers read the headers first and refuse at once, before anything is copied, what the flip
// with `options` refuses of them; then copy no more than the headers say the file takes, so an
// endless stream is never read to its end and what follows the file stays unread. `source` must not
// have been read yet: it is made unbuffered, so that no byte beyond the file is taken from it.

// For the re-saving flip: the 54 header bytes and the rows up to the end of the top row. A stream that
// ends early is a file cut short: refused as the flip with `options` refuses one, else copied as it is.
StagedPipe StagePipeForResaving(std::FILE* source, const FlipOptions& options);

// For the exact flip, which keeps every byte: the file up to the end its headers give it (its pixel
// array, and a colour profile stored after it). The layout is read again from the copy of the headers
// and colour table before the rest is copied. A stream that ends early is copied as it is: the exact
// flip refuses it or fills it in.
StagedPipe StagePipeExactly(std::FILE* source, const FlipOptions& options);

// The bytes before the pixels alone (headers, masks, colour table, any gap), and the stream read no
// further; only a failed read or copy fails.
StagedPipe StagePipeHead(std::FILE* source);

}  // namespace corvane
