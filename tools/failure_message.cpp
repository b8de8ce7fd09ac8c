/*
 * Turns each kind of failure into an exit status and the line bmpflip prints. WordingOf picks a
 * status and a phrase for the kind, and ReportFailure joins them with the shown path and an
 * optional reason. ReportPictureTooLarge builds its own line from the header's width and height
 * and the pixel limit.
 */
#include "failure_message.h"

#include "exit_status.h"

namespace {

struct FailureWording {
    int exitStatus;
    const char* text;
};

FailureWording WordingOf(Failure failure) {
    switch (failure) {
        case Failure::CannotRead: return {kExitCannotRead, "cannot read BMP file"};
        case Failure::CannotWrite: return {kExitCannotWrite, "cannot write BMP file"};
        // A failed copy of a pipe or standard input counts as a read failure (status 1), not a
        // write failure.
        case Failure::CannotCopyInput: return {kExitCannotRead, "cannot copy the input to a temporary file"};
        case Failure::InputInOutputFolder:
            return {kExitCannotWrite, "input already in the output folder, not replaced"};
        case Failure::WrittenTwice:
            return {kExitCannotWrite, "another file of the same name was written there, not replaced"};
        case Failure::NamedTwice: return {kExitCannotWrite, "named twice, flipped once"};
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it counts as a write failure.
    return {kExitCannotWrite, "cannot flip"};
}

}  // namespace

FlipFailure ReportFailure(Failure failure, const std::string& shownPath, const std::string& reason) {
    const FailureWording wording = WordingOf(failure);
    // An empty reason adds no second colon, so the line ends at the path: "bmpflip: cannot write
    // BMP file: PATH" and a newline.
    const std::string explanation = reason.empty() ? "" : ": " + reason;
    return {wording.exitStatus, std::string("bmpflip: ") + wording.text + ": " + shownPath + explanation + "\n"};
}

FlipFailure ReportPictureTooLarge(const InputHeaders& headers, std::uint64_t maxPixels, const std::string& shownPath) {
    return {kExitCannotRead, "bmpflip: picture too large: " + std::to_string(headers.layout.width) + "x" +
                                 std::to_string(headers.layout.height) + " pixels exceeds the limit of " +
                                 std::to_string(maxPixels) + " (see --max-pixels): " + shownPath + "\n"};
}
