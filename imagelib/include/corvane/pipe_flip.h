#pragma once

// Flips of a file read from a stream that gives its bytes once (standard input, a pipe, a FIFO, a
// device), or written to an open descriptor (standard output). Threads: as FlipFile.

#include <cstdint>
#include <cstdio>

#include <corvane/flip.h>

namespace corvane {

enum class FlipMethod {
    Exact,    // as FlipFileExactly: every byte but the pixels' order kept
    Resaved,  // as FlipFile: the picture saved again as the library saves it
};

// Reads the file `input` gives, from where it stands, and writes its mirror to `outputPath` as
// FlipFile (or FlipFileExactly) writes the mirror of a regular file of those bytes, in bounded
// memory: the headers are read first, and what the flip with `options` refuses of them is refused
// at once, before anything else is read; then no more is read than the headers say the file takes
// (an endless stream is never read to its end; what follows the file stays unread), into an
// unnamed file in the system's temporary folder that the flip reads from. `input` is made
// unbuffered and must not have been read through its buffer before. A stream that ends early is a
// file cut short. With FlipOptions::keepExistingOutput, an output found at its name is kept before
// `input` is read. FlipResult::temporaryFileFailed tells a failure of the copy (no room for it in
// the temporary folder, say). FlipResult::inputBytes counts the bytes taken from `input`. The stream stays the caller's, open.
FlipResult FlipFromPipe(std::FILE* input, const char* outputPath, FlipDirection direction, FlipMethod method,
                        const FlipOptions& options = {}) noexcept;

#if defined(_WIN32)
// The same for an output path in UTF-16, as FlipFile's UTF-16 overload takes it.
FlipResult FlipFromPipe(std::FILE* input, const wchar_t* outputPath, FlipDirection direction, FlipMethod method,
                        const FlipOptions& options = {}) noexcept;
#endif

// Reads the file at `inputPath` as FlipFile (or FlipFileExactly) reads it and writes its mirror to
// the caller's open `outputDescriptor` (standard output, say), which stays open. A pipe, a FIFO or a
// character device is written directly, from where it stands, in order, as a plain write would: bytes that went
// to it cannot be taken back, so a failure after them is OutputFailed (with inputReadFailed where
// the input was at fault). Any other descriptor (a regular file, a socket, a block device; every descriptor on
// Windows) is given the mirror only whole, at its position (its end where it appends): the mirror is
// held in an unnamed file in the system's temporary folder first, and nothing reaches the
// descriptor unless all of it fits the process's file-size limit; while it is written to a regular
// file, SIGINT, SIGTERM and SIGHUP wait. A failure of that held copy sets temporaryFileFailed; a
// read of the input that fails before anything reached the descriptor is InputRefused. A closed
// descriptor is OutputFailed with EBADF. options.keepExistingOutput does not apply.
FlipResult FlipToDescriptor(const char* inputPath, int outputDescriptor, FlipDirection direction, FlipMethod method,
                            const FlipOptions& options = {}) noexcept;

#if defined(_WIN32)
// The same for an input path in UTF-16, as FlipFile's UTF-16 overload takes it.
FlipResult FlipToDescriptor(const wchar_t* inputPath, int outputDescriptor, FlipDirection direction, FlipMethod method,
                            const FlipOptions& options = {}) noexcept;
#endif

// The file a pipe gives (as FlipFromPipe reads it) written to a descriptor (as FlipToDescriptor
// writes it): its copy is made first, then the output is begun.
FlipResult FlipPipeToDescriptor(std::FILE* input, int outputDescriptor, FlipDirection direction, FlipMethod method,
                                const FlipOptions& options = {}) noexcept;

}  // namespace corvane
