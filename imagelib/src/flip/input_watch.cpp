#include "input_watch.h"

#include <cerrno>

#include "errno_kept.h"

namespace corvane {

InputWatch InputWatch::Start(std::FILE* input, const char* path) {
    errno = 0;
    const std::optional<FileSnapshot> snapshot = SnapshotOfRegularFile(input);
    if (snapshot) return InputWatch(input, path, *snapshot);
    InputWatch unwatched;
    unwatched.statusError = input != nullptr ? errno : 0;  // 0: not a regular file
    return unwatched;
}

bool InputWatch::Unchanged() const {
    if (!atOpen) return true;
    const ErrnoKept callers;
    return StillTheSame();
}

// A status that cannot be had is remembered as the error it is; a name that no longer leads to any
// file (ENOENT, ENOTDIR) is a change.
bool InputWatch::StillTheSame() const {
    errno = 0;
    if (SnapshotOfRegularFile(file) != atOpen) {
        if (errno != 0) statusError = errno;
        return false;
    }
    errno = 0;
    if (StillNames(inputPath, *atOpen)) return true;
    if (errno != 0 && errno != ENOENT && errno != ENOTDIR) statusError = errno;
    return false;
}

WayOutcome InputWatch::BeforeCommit(bool bytesWentOut) const {
    if (Unchanged()) return WayOutcome::Flipped;
    return bytesWentOut ? WayOutcome::ChangedAfterWrites : WayOutcome::InputChanged;
}

}  // namespace corvane
