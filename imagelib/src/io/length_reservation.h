#pragma once

#include <cstdint>

namespace corvane {

enum class Reservation {
    Made,         // the file system holds room for the whole length
    Unsupported,  // the file system cannot reserve room: writes may still fail for want of it
    Refused,      // there is not room, or the length is beyond what the process may write
};

// Reserves room for the first `length` bytes of the open file without changing any byte it holds.
// The file may grow to `length` (its new bytes read as zeros); when the reservation is refused the
// file keeps its length.
Reservation ReserveFileLength(int descriptor, std::uint64_t length);

// Whether a regular file may be written up to `endOffset` under the process's file-size limit
// (RLIMIT_FSIZE): a write past it fails, and sends SIGXFSZ, which ends the process unless it is
// ignored or caught. True where there is no such limit (Windows).
bool WithinFileSizeLimit(std::uint64_t endOffset);

// Cuts the open file to `length` bytes (or extends it with zeros); false when that fails.
bool SetFileLength(int descriptor, std::uint64_t length);

}  // namespace corvane
