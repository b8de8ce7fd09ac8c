#pragma once

// The answers a flip of a file gives for failures that are not the format's, in the same words
// whichever flip gives them.

#include <cerrno>

#include <corvane/flip.h>

namespace corvane {

// Runs `run`, which throws only when memory runs out for words (a reason, a path): then the answer
// is ENOMEM, the input refused, or the output failed once `outputTouched()` says bytes may have
// gone to it. The ways themselves allocate without throwing.
template <typename Run, typename Touched>
FlipResult Shielded(const Run& run, const Touched& outputTouched) noexcept {
    try {
        return run();
    } catch (...) {
        FlipResult result;
        result.outcome = outputTouched() ? FlipOutcome::OutputFailed : FlipOutcome::InputRefused;
        result.systemError = ENOMEM;
        return result;
    }
}

// The same where nothing is written.
template <typename Run>
FlipResult Shielded(const Run& run) noexcept {
    return Shielded(run, [] { return false; });
}

// errno where a call set it, else `fallback`.
int ErrorOr(int fallback);

// A failure the system gave its error number for, with that number's words.
FlipResult SystemFailure(FlipOutcome outcome, int errorNumber, const StoredLayout& layout = {});

// A read of the input that failed.
FlipResult ReadFailure(int errorNumber, const StoredLayout& layout);

// An input that changed while it was read, with what the flip had admitted of it.
FlipResult ChangedWhileRead(const FlipResult& admitted);

// What a flip answers when its input's watch did not find it unchanged: changed while it was read,
// or, where its status could not be had (`statusError`), a failed read. Once bytes went to an output
// written directly, that output has failed, for the input's reason (inputReadFailed).
FlipResult WatchedInputFailed(const FlipResult& admitted, int statusError, bool bytesWentOut);

// Headers the library refuses, with their refusal in the format's words.
FlipResult HeadersRefused(const StoredLayout& layout);

// A file flipped onto itself, written in place, of which no copy could be made to read its rows from
// (`errorNumber`): the temporary folder is named where the failure is the folder's.
FlipResult NoCopyForInPlace(int errorNumber, const StoredLayout& layout);

// No memory for the pixel grid of the admitted picture.
FlipResult NoMemoryForGrid(const FlipResult& admitted);

}  // namespace corvane
