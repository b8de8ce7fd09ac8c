#pragma once

#include <cstdint>
#include <cstdio>

#include <corvane/flip.h>

#include "block_sizes.h"
#include "file_handle.h"
#include "file_head.h"
#include "way_outcome.h"

namespace corvane {

struct StoredFlipOptions {
    // Any size from 1 byte on; tests make it small so that rows are cut into pieces.
    std::uint64_t blockBytes = kStoredFlipBlockBytes;
};

// Flips the open regular input file of `fileLength` bytes, whose accepted `head` was read from its
// start, into `outputPath` straight from its stored rows to the output's, in memory bounded by a few
// blocks of rows, writing byte for byte what FlipThroughGrid writes, also for a file cut short.
// Declines an output that is the input itself and could only be written in place, and memory that
// cannot be had: then nothing was written and the stream is still open. Once a byte went to an
// output written directly, a later failure is the output's. Once every row is written the input is
// closed, before the output replaces it (Windows requires that when both are the same file).
WayOutcome FlipStoredRows(FileHandle& input, const FileHead& head, std::uint64_t fileLength, const char* outputPath,
                          FlipDirection direction, const StoredFlipOptions& options = {});

}  // namespace corvane
