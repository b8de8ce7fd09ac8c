#pragma once

// Each way of flipping run on its own, as the flip of a file runs it: the named input opened, its
// head read from the start, then the open file handed to the way. Only library headers, so the fuzz
// targets use it too.

#include <cstdio>
#include <ostream>
#include <string>

#include <corvane/flip.h>

#include "file_handle.h"
#include "file_head.h"
#include "grid_flip.h"
#include "stored_flip.h"
#include "stream.h"
#include "way_outcome.h"

namespace corvane {

// Names for test messages.
inline std::ostream& operator<<(std::ostream& out, FlipDirection direction) {
    constexpr const char* kNames[] = {"top to bottom", "left to right", "unmirrored"};
    return out << kNames[static_cast<int>(direction)];
}

inline std::ostream& operator<<(std::ostream& out, WayOutcome outcome) {
    constexpr const char* kNames[] = {"flipped", "input refused", "output failed", "declined"};
    return out << kNames[static_cast<int>(outcome)];
}

}  // namespace corvane

namespace testing_support {

// The grid way on an open stream standing at the file's start: loads the picture whole, mirrors it
// and saves it. InputRefused for headers the library refuses.
inline corvane::WayOutcome FlipStreamByGrid(corvane::FileHandle& stream, const std::string& output,
                                            corvane::FlipDirection direction) {
    if (!stream) return corvane::WayOutcome::InputRefused;
    const corvane::StoredHeaders headers =
        corvane::ReadStoredHeaders(stream.get(), corvane::RegularFileLength(stream.get()));
    if (!headers.layout.Accepted()) return corvane::WayOutcome::InputRefused;
    return corvane::FlipThroughGrid(stream, headers, output.c_str(), direction);
}

inline corvane::WayOutcome FlipByGrid(const std::string& input, const std::string& output,
                                      corvane::FlipDirection direction) {
    corvane::FileHandle file(std::fopen(input.c_str(), "rb"));
    return FlipStreamByGrid(file, output, direction);
}

// The stored way, straight from the file's rows. InputRefused for headers the library refuses or a
// head that cannot be read; Declined where the way does not take the file.
inline corvane::WayOutcome FlipByStoredRows(const std::string& input, const std::string& output,
                                            corvane::FlipDirection direction,
                                            const corvane::StoredFlipOptions& options = {}) {
    corvane::FileHandle file(std::fopen(input.c_str(), "rb"));
    if (!file) return corvane::WayOutcome::InputRefused;
    const auto fileLength = corvane::RegularFileLength(file.get());
    if (!fileLength) return corvane::WayOutcome::Declined;
    corvane::FileHead head;
    const corvane::HeadReading reading = corvane::ReadFileHead(file.get(), *fileLength, head);
    if (reading == corvane::HeadReading::NoMemory) return corvane::WayOutcome::Declined;
    if (reading != corvane::HeadReading::Read) return corvane::WayOutcome::InputRefused;
    return corvane::FlipStoredRows(file, head, *fileLength, output.c_str(), direction, options);
}

}  // namespace testing_support
