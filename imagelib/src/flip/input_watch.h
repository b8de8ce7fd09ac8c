#pragma once

#include <cstdio>
#include <optional>

#include "file_identity.h"
#include "way_outcome.h"

namespace corvane {

// Watches a regular input file from the moment it is opened until its rows were read, so that a
// flip whose rows may come from two versions of the file is never committed. A stream that is not
// a regular file (a pipe, a device) has no such identity and is not watched.
class InputWatch {
public:
    // Watches nothing: every check passes.
    InputWatch() = default;
    // Takes the snapshot of `input`, just opened from `path`.
    static InputWatch Start(std::FILE* input, const char* path);

    // The system's error where the file's status could not be had, when the watch started or
    // since: a failed read of the input rather than a change. 0 otherwise.
    int StatusError() const { return statusError; }

    // Whether `path` still names the open file, and the file has the length and the times it had
    // when the watch started.
    bool Unchanged() const;

    // What a way answers once it read every row, before it commits its output: Flipped while the
    // input is unchanged; else InputChanged, or ChangedAfterWrites when bytes already went to an
    // output written directly, which cannot be taken back.
    WayOutcome BeforeCommit(bool bytesWentOut) const;

private:
    InputWatch(std::FILE* input, const char* path, const FileSnapshot& snapshot)
        : file(input), inputPath(path), atOpen(snapshot) {}
    bool StillTheSame() const;

    std::FILE* file = nullptr;
    const char* inputPath = nullptr;
    std::optional<FileSnapshot> atOpen;
    mutable int statusError = 0;
};

}  // namespace corvane
