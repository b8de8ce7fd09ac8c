/*
 * Gives C callers the file flips. Each entry point forwards to FlipForC, which checks the
 * direction number and then whether narrow file calls reach each path, all before anything is
 * opened. It then runs the exact or the plain flip, refusing or filling a file cut short, and maps
 * the C++ outcome to a C one. Every return goes through Answer, which copies a reason into the
 * caller's buffer and stores the system error when a pointer for it is given.
 */
#include <cstddef>
#include <optional>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>
#include <corvane/flip_c.h>

#include "c_direction.h"
#include "reason_buffer.h"
#include "utf8_path.h"

namespace corvane {

namespace {

corvane_flip_outcome OutcomeOf(FlipOutcome outcome) {
    switch (outcome) {
        case FlipOutcome::Flipped: return CORVANE_FLIPPED;
        case FlipOutcome::InputRefused: return CORVANE_INPUT_REFUSED;
        case FlipOutcome::OutputFailed:
        case FlipOutcome::OutputKept: return CORVANE_OUTPUT_FAILED;  // no C option keeps an output
    }
    // Reached only for a value outside the switch's cases.
    return CORVANE_OUTPUT_FAILED;
}

// What a failure says when the flip gave no words of its own.
const char* GenericReason(FlipOutcome outcome) {
    return outcome == FlipOutcome::InputRefused ? "the input was refused" : "the output could not be written";
}

// The reason is copied on success too, so a buffer given with a nonzero size ends up terminated
// whatever the outcome.
corvane_flip_outcome Answer(corvane_flip_outcome outcome, const char* why, char* reason, std::size_t reasonSize,
                            int* systemError, int errorNumber) {
    CopyReason(why, reason, reasonSize);
    if (systemError != nullptr) *systemError = errorNumber;
    return outcome;
}

// Both C functions: a file cut short is refused unless `fillMissing`, as bmpflip refuses it unless
// --fill-missing.
corvane_flip_outcome FlipForC(const char* inputPath, const char* outputPath, int direction, int exact, bool fillMissing,
                              char* reason, std::size_t reasonSize, int* systemError) noexcept {
    // Checked before anything is opened, and worded without allocating.
    const std::optional<FlipDirection> way = DirectionOfCNumber(direction);
    if (!way) {
        char words[128];
        // snprintf cuts the message at 127 bytes, and CopyReason then cuts it again to the
        // caller's size.
        DescribeUnknownCDirection(direction, words, sizeof words);
        return Answer(CORVANE_UNKNOWN_DIRECTION, words, reason, reasonSize, systemError, 0);
    }
    // A path the input cannot reach refuses the input, while one for the output fails the output;
    // neither sets a system error.
    if (!NarrowCallsReach(inputPath))
        return Answer(CORVANE_INPUT_REFUSED, kPathBeyondCodePage, reason, reasonSize, systemError, 0);
    if (!NarrowCallsReach(outputPath))
        return Answer(CORVANE_OUTPUT_FAILED, kPathBeyondCodePage, reason, reasonSize, systemError, 0);
    FlipOptions options;
    options.refuseCutShort = !fillMissing;
    // Both flips are noexcept: no exception reaches the C boundary.
    const FlipResult result = exact != 0 ? FlipFileExactly(inputPath, outputPath, *way, options)
                                         : FlipFile(inputPath, outputPath, *way, options);
    // A success passes its own reason, even an empty one; a failure without words gets
    // GenericReason's.
    const bool worded = result.outcome == FlipOutcome::Flipped || !result.reason.empty();
    return Answer(OutcomeOf(result.outcome), worded ? result.reason.c_str() : GenericReason(result.outcome), reason,
                  reasonSize, systemError, result.systemError);
}

}  // namespace

}  // namespace corvane

extern "C" corvane_flip_outcome corvane_flip_file(const char* inputPath, const char* outputPath, int direction,
                                                  int exact, char* reason, size_t reasonSize,
                                                  int* systemError) noexcept {
    return corvane::FlipForC(inputPath, outputPath, direction, exact, false, reason, reasonSize, systemError);
}

extern "C" corvane_flip_outcome corvane_flip_file_filling(const char* inputPath, const char* outputPath, int direction,
                                                          int exact, char* reason, size_t reasonSize,
                                                          int* systemError) noexcept {
    return corvane::FlipForC(inputPath, outputPath, direction, exact, true, reason, reasonSize, systemError);
}
