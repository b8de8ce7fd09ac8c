/*
 * Begins and settles the output of a flip that reads its input while it writes. In-place writing
 * is first offered only to non-regular targets. When that is declined and the output may be the
 * input, the input is staged to a copy before writing in place is allowed.
 */
#include "flip_output.h"

#include "errno_kept.h"
#include "file_identity.h"

namespace corvane {

namespace {

WayOutcome StageInputWritten(std::FILE* input, std::uint64_t fileLength, const InputWatch& watch, OutputPlan& plan) {
    plan.staged = StageInput(input, fileLength);
    // The watch is checked after the copy, so a change up to the copy's last byte is caught.
    if (!watch.Unchanged()) return WayOutcome::InputChanged;
    if (plan.staged.readFailed) return WayOutcome::InputRefused;
    return plan.staged.copy ? WayOutcome::Flipped : WayOutcome::Declined;
}

}  // namespace

std::optional<FileReplacement> BeginOutput(std::FILE* input, std::uint64_t fileLength, const OutputTarget& output,
                                           const InputWatch& watch, OutputPlan& plan) {
    bool inPlaceDeclined = false;
    auto replacement = output.Begin(FileReplacement::DirectWrite::OnlyNonRegularTargets, &inPlaceDeclined);
    // A replacement, or a failure that is not a declined in-place write, is passed back unchanged.
    if (replacement || !inPlaceDeclined) return replacement;
    if (MayBeTheSameFile(input, output.path)) {
        const WayOutcome staging = StageInputWritten(input, fileLength, watch, plan);
        if (staging != WayOutcome::Flipped) {
            plan.failure = staging;
            plan.copyError = plan.staged.copyError;
            // The failed stage is cleared, so no partial copy stays in the plan.
            plan.staged = {};
            return std::nullopt;
        }
    }
    return output.Begin(FileReplacement::DirectWrite::Allowed, nullptr);
}

WayOutcome Settle(WayOutcome written, FileHandle& inputFile, FileReplacement& replacement, const OutputPlan& plan,
                  std::uint64_t fileLength, const InputWatch& watch) {
    if (written == WayOutcome::InputRefused && !watch.Unchanged()) return WayOutcome::InputChanged;
    std::FILE* target = replacement.Stream();
    const bool failed = written != WayOutcome::Flipped || (plan.staged.copy && std::fflush(target) != 0);
    if (failed && plan.staged.copy) {
        // errno is held across PutBack, so the write's own error stays the cause.
        const ErrnoKept cause;
        PutBack(plan.staged, target, fileLength);
    }
    if (failed) return written != WayOutcome::Flipped ? written : WayOutcome::OutputFailed;
    const WayOutcome settled =
        plan.staged.copy ? WayOutcome::Flipped : watch.BeforeCommit(replacement.WritesDirectly());
    // A staged input was checked when it was copied; only an output written from the live input
    // consults the watch here.
    if (settled != WayOutcome::Flipped) return settled;
    inputFile.reset();
    return replacement.Commit() ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

}  // namespace corvane
