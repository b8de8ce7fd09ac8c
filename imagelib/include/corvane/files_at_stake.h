#pragma once

// For a program that ends its process itself on SIGINT, SIGTERM or SIGHUP (a thread of its own
// waits for them with sigwait, say) while flips run in other threads.

namespace corvane {

// Returns once no flip of this process is at a moment where ending the process would leave a file
// broken or behind: an existing file rewritten in place, a finished file between getting a name and
// taking its target's place, a temporary file with a name (where the file system gives none
// without). From then on every flip that reaches such a moment waits there for good, so that the
// caller may end the process: an output still being written to a file without a name is given up,
// and the system removes that file with the process, leaving the target as it was. Returns at once
// when no flip is at such a moment. Never call it from a thread that is flipping: it would wait for
// itself.
void SettleFilesForExit() noexcept;

}  // namespace corvane
