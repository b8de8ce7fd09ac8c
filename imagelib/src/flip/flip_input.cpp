/*
 * Opens a flip's input. A handle already held is used as it is and is not watched; a path is
 * opened and then watched.
 */
#include "flip_input.h"

#include <cerrno>

#include "flip_results.h"
#include "stream.h"

namespace corvane {

OpenedInput OpenFlipInput(FlipInput input) {
    OpenedInput opened;
    if (input.opened) {
        opened.file = std::move(input.opened);
        return opened;
    }
    errno = 0;
    opened.file = OpenForReading(input.path);
    if (!opened.file) {
        // A path that names no file reports ENOENT, whatever errno holds.
        opened.failure = SystemFailure(FlipOutcome::InputRefused, NamesNoFile(input.path) ? ENOENT : ErrorOr(ENOENT));
        return opened;
    }
    // A stream read once is made unbuffered by the flip that copies it.
    if (!GivesBytesOnce(opened.file.get())) UseLargeStreamBuffer(opened.file.get());
    opened.watch = InputWatch::Start(opened.file.get(), input.path);
    if (opened.watch.StatusError() != 0) {
        // A watch that could not get the file's status fails the open as a read and closes the
        // file.
        opened.failure = ReadFailure(opened.watch.StatusError(), {});
        opened.file.reset();
    }
    return opened;
}

}  // namespace corvane
