/*
 * Builds a flip's output target from a path and the options, and turns the keep-existing choice
 * into an OutputKept answer. That answer comes either before the flip starts, when the name is
 * already taken, or after it ends, when placing the output failed with EEXIST. Begin writes
 * through the caller's descriptor when one is set, else through the path.
 */
#include "output_target.h"

#include <cerrno>

#include "replacement_target.h"

namespace corvane {

OutputTarget TargetOf(const char* outputPath, const FlipOptions& options) {
    return {outputPath,
            options.keepExistingOutput ? FileReplacement::Existing::Keep : FileReplacement::Existing::Replace,
            options.placedCount};
}

std::optional<FileReplacement> OutputTarget::Begin(FileReplacement::DirectWrite directWrite,
                                                   bool* inPlaceDeclined) const {
    // Any descriptor of zero or more takes precedence over the path, and then `directWrite`,
    // `inPlaceDeclined` and `existing` play no part.
    auto replacement = descriptor >= 0 ? FileReplacement::BeginOnDescriptor(descriptor)
                                       : FileReplacement::Begin(path, directWrite, inPlaceDeclined, existing);
    if (replacement) replacement->CountPlacementIn(placed);
    return replacement;
}

std::optional<FlipResult> KeptBeforeStart(const OutputTarget& target) {
    if (target.existing != FileReplacement::Existing::Keep || target.path == nullptr || !NamesAnything(target.path))
        return std::nullopt;
    FlipResult kept;
    kept.outcome = FlipOutcome::OutputKept;
    return kept;
}

FlipResult KeptWhereNameTaken(FlipResult result, const OutputTarget& target) {
    // Only an OutputFailed result carrying EEXIST is turned into a keep; its reason and error are
    // cleared so the result reads as a plain OutputKept.
    if (target.existing == FileReplacement::Existing::Keep && result.outcome == FlipOutcome::OutputFailed &&
        result.systemError == EEXIST) {
        result.outcome = FlipOutcome::OutputKept;
        result.reason.clear();
        result.systemError = 0;
    }
    return result;
}

}  // namespace corvane
