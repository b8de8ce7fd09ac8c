/*
 * Builds flip results for failures that are not the format's: system errors with their standard
 * words, failed reads, inputs changed while read, refused headers, in-place flips without a copy,
 * and a grid without memory.
 */
#include "flip_results.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "scratch_file.h"

namespace corvane {

// Callers clear errno before the call they check, so a stale value is not taken as its error.
int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

FlipResult SystemFailure(FlipOutcome outcome, int errorNumber, const StoredLayout& layout) {
    FlipResult result;
    result.outcome = outcome;
    result.systemError = errorNumber;
    result.layout = layout;
    // The reason is the standard text for that errno value.
    result.reason = std::generic_category().message(errorNumber);
    return result;
}

FlipResult ReadFailure(int errorNumber, const StoredLayout& layout) {
    FlipResult result = SystemFailure(FlipOutcome::InputRefused, errorNumber, layout);
    result.inputReadFailed = true;
    return result;
}

FlipResult ChangedWhileRead(const FlipResult& admitted) {
    FlipResult result;
    result.outcome = FlipOutcome::InputRefused;
    result.layout = admitted.layout;
    result.missingRows = admitted.missingRows;
    result.reason = "changed while it was read";
    return result;
}

FlipResult WatchedInputFailed(const FlipResult& admitted, int statusError, bool bytesWentOut) {
    // A statusError of 0 means the status was read but differed, so the answer is a change, not a
    // read failure.
    FlipResult result = statusError != 0 ? ReadFailure(statusError, admitted.layout) : ChangedWhileRead(admitted);
    result.missingRows = admitted.missingRows;
    // Bytes already written directly cannot be taken back, so the output has failed, still flagged
    // as the input's read fault.
    if (bytesWentOut) {
        result.outcome = FlipOutcome::OutputFailed;
        result.inputReadFailed = true;
    }
    return result;
}

FlipResult HeadersRefused(const StoredLayout& layout) {
    FlipResult result;
    result.outcome = FlipOutcome::InputRefused;
    result.refusal = layout.refusal;
    result.layout = layout;
    result.reason = DescribeRefusal(layout);
    return result;
}

FlipResult NoCopyForInPlace(int errorNumber, const StoredLayout& layout) {
    FlipResult result = SystemFailure(FlipOutcome::OutputFailed, errorNumber, layout);
    // Memory and the file-size limit are the process's, not the folder's.
    if (errorNumber != ENOMEM && errorNumber != EFBIG)
        result.reason = "no copy of the file could be made in " + TemporaryFolderWords() + ": " + result.reason;
    return result;
}

FlipResult NoMemoryForGrid(const FlipResult& admitted) {
    // A grid that could not be allocated counts as the input refused, with ENOMEM and the
    // picture's size in the reason.
    FlipResult result = SystemFailure(FlipOutcome::InputRefused, ENOMEM, admitted.layout);
    result.reason = "not enough memory for " + std::to_string(admitted.layout.width) + " x " +
                    std::to_string(admitted.layout.height) + " pixels";
    result.missingRows = admitted.missingRows;
    return result;
}

}  // namespace corvane
