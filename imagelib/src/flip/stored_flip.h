#pragma once

#include <cstdint>
#include <cstdio>

#include <corvane/flip.h>

#include "block_sizes.h"
#include "file_handle.h"
#include "file_head.h"
#include "input_watch.h"
#include "output_target.h"
#include "positioned_io.h"
#include "way_outcome.h"

namespace corvane {

struct StoredFlipOptions {
    // Any size from 1 byte on; tests make it small so that rows are cut into pieces.
    std::uint64_t blockBytes = kStoredFlipBlockBytes;
    // Rows that need no change, flipped top to bottom, copied a block at a time by one read and one
    // gathered write; off, the block loop writes them as it writes the others.
    bool gatheredCopy = true;
    // How blocks are read and written where no gathered copy is made.
    BlockIo blockIo = BlockIo::Positioned;
};

// Flips the open regular input file of `fileLength` bytes, whose accepted `head` was read from its
// start, into `output` straight from its stored rows to the output's, in memory bounded by a few
// blocks of rows, writing byte for byte what FlipThroughGrid writes, also for a file cut short.
// An output that is the input itself and could only be written in place is written from a copy of
// the input in the system's temporary folder; where none can be made it is declined, as is memory
// that cannot be had: then nothing was written and the stream is still open. Once a byte went to an
// output written directly, a later failure is the output's. Once every row is read, `watch` must
// find the input unchanged (else InputChanged, nothing written); then the input is closed, before the
// output replaces it (Windows requires that when both are the same file).
WayOutcome FlipStoredRows(FileHandle& input, const FileHead& head, std::uint64_t fileLength, const OutputTarget& output,
                          FlipDirection direction, const InputWatch& watch = {}, const StoredFlipOptions& options = {});

}  // namespace corvane
