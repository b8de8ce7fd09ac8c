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

// Cuts the open file to `length` bytes (or extends it with zeros); false when that fails.
bool SetFileLength(int descriptor, std::uint64_t length);

}  // namespace corvane
