#pragma once

// Each way of flipping run on its own, as the flip of a file runs it: the named input opened, its
// head read from the start, then the open file handed to the way. Only library headers, so the fuzz
// targets use it too.

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include <corvane/flip.h>

#include "file_handle.h"
#include "file_head.h"
#include "grid_flip.h"
#include "input_watch.h"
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
    constexpr const char* kNames[] = {"flipped", "input refused", "output failed", "declined", "input changed"};
    return out << kNames[static_cast<int>(outcome)];
}

}  // namespace corvane

namespace testing_support {

// The grid way on an open stream standing at the file's start: loads the picture whole, mirrors it
// and saves it. InputRefused for headers the library refuses.
inline corvane::WayOutcome FlipStreamByGrid(corvane::FileHandle& stream, const std::string& output,
                                            corvane::FlipDirection direction, const corvane::InputWatch& watch = {}) {
    if (!stream) return corvane::WayOutcome::InputRefused;
    const corvane::StoredHeaders headers =
        corvane::ReadStoredHeaders(stream.get(), corvane::RegularFileLength(stream.get()));
    if (!headers.layout.Accepted()) return corvane::WayOutcome::InputRefused;
    return corvane::FlipThroughGrid(stream, headers, output.c_str(), direction, watch);
}

// What happens to the input between its opening, when the flip starts watching it, and the way;
// tests change the file there.
using AfterOpen = std::function<void()>;

inline corvane::InputWatch WatchOpened(const corvane::FileHandle& file, const std::string& input,
                                       const AfterOpen& afterOpen) {
    const corvane::InputWatch watch =
        file ? corvane::InputWatch::Start(file.get(), input.c_str()) : corvane::InputWatch{};
    if (afterOpen) afterOpen();
    return watch;
}

inline corvane::WayOutcome FlipByGrid(const std::string& input, const std::string& output,
                                      corvane::FlipDirection direction, const AfterOpen& afterOpen = {}) {
    corvane::FileHandle file(std::fopen(input.c_str(), "rb"));
    const corvane::InputWatch watch = WatchOpened(file, input, afterOpen);
    return FlipStreamByGrid(file, output, direction, watch);
}

// The stored way, straight from the file's rows. InputRefused for headers the library refuses or a
// head that cannot be read; Declined where the way does not take the file.
inline corvane::WayOutcome FlipByStoredRows(const std::string& input, const std::string& output,
                                            corvane::FlipDirection direction,
                                            const corvane::StoredFlipOptions& options = {},
                                            const AfterOpen& afterOpen = {}) {
    corvane::FileHandle file(std::fopen(input.c_str(), "rb"));
    if (!file) return corvane::WayOutcome::InputRefused;
    const corvane::InputWatch watch = WatchOpened(file, input, afterOpen);
    const auto fileLength = corvane::RegularFileLength(file.get());
    if (!fileLength) return corvane::WayOutcome::Declined;
    corvane::FileHead head;
    const corvane::HeadReading reading = corvane::ReadFileHead(file.get(), *fileLength, head);
    if (reading == corvane::HeadReading::NoMemory) return corvane::WayOutcome::Declined;
    if (reading != corvane::HeadReading::Read) return corvane::WayOutcome::InputRefused;
    return corvane::FlipStoredRows(file, head, *fileLength, output.c_str(), direction, watch, options);
}

#if defined(__linux__)
// A name of the file through this process's descriptor folder, for a descriptor open for reading
// alone: a flip opens it anew and writes the file in place, as it writes every regular file
// reached through /proc.
class NameThroughProc {
public:
    explicit NameThroughProc(const std::string& file) : descriptor(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~NameThroughProc() {
        if (descriptor >= 0) close(descriptor);
    }
    NameThroughProc(const NameThroughProc&) = delete;
    NameThroughProc& operator=(const NameThroughProc&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(descriptor); }

private:
    int descriptor;
};

// The stored way onto the input itself, written in place, so that its rows are read from a staged
// copy of the input.
inline corvane::WayOutcome FlipInPlaceByStoredRows(const std::string& file, corvane::FlipDirection direction,
                                                   const corvane::StoredFlipOptions& options = {},
                                                   const AfterOpen& afterOpen = {}) {
    const NameThroughProc inPlace(file);
    return FlipByStoredRows(file, inPlace.Path(), direction, options, afterOpen);
}
#endif

}  // namespace testing_support
