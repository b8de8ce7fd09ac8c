#pragma once

#include <cstdint>
#include <cstdio>

#include "file_handle.h"

namespace corvane {

// A copy of an input file that is about to be overwritten by its own flip, written in place: the
// rows are read from the copy while the file itself is written.
struct StagedInput {
    FileHandle copy;          // an unnamed file in the system's temporary folder; null when none was made
    bool readFailed = false;  // the input could not be read whole, as opposed to no room for the copy
    int copyError = 0;        // why no copy was made: the system's error (EFBIG: the file-size limit)
};

// Copies the first `length` bytes of the open regular `input` into a scratch file, a block at a time.
StagedInput StageInput(std::FILE* input, std::uint64_t length);

// Writes the staged copy's `length` bytes back over the file open for writing as `target`, from its
// first byte, straight to the file past the stream's buffer, and cuts the file to that length: the
// file as it was before its flip began. False when a read or write fails.
bool PutBack(const StagedInput& staged, std::FILE* target, std::uint64_t length);

}  // namespace corvane
