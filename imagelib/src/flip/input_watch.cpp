#include "input_watch.h"

#include <cerrno>

namespace corvane {

InputWatch InputWatch::Start(std::FILE* input, const char* path) {
    const std::optional<FileSnapshot> snapshot = SnapshotOfRegularFile(input);
    return snapshot ? InputWatch(input, path, *snapshot) : InputWatch();
}

bool InputWatch::Unchanged() const {
    if (!atOpen) return true;
    return SnapshotOfRegularFile(file) == atOpen && StillNames(inputPath, *atOpen);
}

WayOutcome InputWatch::BeforeCommit(bool bytesWentOut) const {
    if (Unchanged()) return WayOutcome::Flipped;
    if (!bytesWentOut) return WayOutcome::InputChanged;
    errno = 0;  // no call of the system failed: the output has no error of its own to tell
    return WayOutcome::OutputFailed;
}

}  // namespace corvane
