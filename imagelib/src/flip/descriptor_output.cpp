#include "descriptor_output.h"

#include <cerrno>
#include <optional>

#include "block_copy.h"
#include "flip_results.h"
#include "length_reservation.h"
#include "scratch_file.h"
#include "signal_hold.h"
#include "stream.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace corvane {

namespace {

enum class DescriptorKind { Closed, Stream, Regular, Other };

DescriptorKind KindOf(int descriptor) {
#if defined(_WIN32)
    return _get_osfhandle(descriptor) == -1 ? DescriptorKind::Closed : DescriptorKind::Other;
#else
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return DescriptorKind::Closed;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) return DescriptorKind::Stream;
    return S_ISREG(status.st_mode) ? DescriptorKind::Regular : DescriptorKind::Other;
#endif
}

// The flip's answer for a mirror it could not hold: a read of the input that failed reached nothing
// but the scratch file, and any other failure is the scratch file's.
FlipResult HeldFailure(FlipResult result) {
    if (result.outcome != FlipOutcome::OutputFailed) return result;
    if (result.inputReadFailed) {
        result.outcome = FlipOutcome::InputRefused;
    } else {
        result.temporaryFileFailed = true;
    }
    return result;
}

FlipResult OutputFailure(int errorNumber, const FlipResult& flipped, bool scratchFailed = false) {
    FlipResult result = SystemFailure(FlipOutcome::OutputFailed, errorNumber != 0 ? errorNumber : EIO, flipped.layout);
    result.missingRows = flipped.missingRows;
    result.inputBytes = flipped.inputBytes;
    result.temporaryFileFailed = scratchFailed;
    return result;
}

// Writes the held mirror at the descriptor's position, all of it or, where the file-size limit or
// the scratch file stands in the way, none. Straight to the file, past a stream buffer: a regular
// file extended at its end and failing midway is cut back to its old end, nothing of the mirror
// left appended.
FlipResult Deliver(std::FILE* held, int descriptor, bool regular, const FlipResult& flipped,
                   std::atomic<std::uint64_t>* placedCount) {
    std::optional<SignalHold> hold;
    if (regular) hold.emplace();
    errno = 0;
    const std::optional<std::uint64_t> length = RegularFileLength(held);
    if (!length) return OutputFailure(errno, flipped, true);
    auto replacement = FileReplacement::BeginOnDescriptor(descriptor);
    if (!replacement) return OutputFailure(errno, flipped);
    std::setvbuf(replacement->Stream(), nullptr, _IONBF, 0);
    replacement->CountPlacementIn(placedCount);
    if (!replacement->ReserveLength(*length)) return OutputFailure(errno, flipped);
    const std::optional<std::uint64_t> end = regular ? AppendingEnd(descriptor) : std::nullopt;
    bool readFailed = false;
    errno = 0;
    if (!CopyBytes(held, 0, *length, replacement->Stream(), readFailed)) {
        const int error = errno;
        if (end) SetFileLength(descriptor, *end);
        return OutputFailure(error, flipped, readFailed);
    }
    errno = 0;
    if (!replacement->Commit()) return OutputFailure(errno, flipped);
    return flipped;
}

}  // namespace

FlipResult FlipIntoDescriptor(int descriptor, const FlipOptions& options, const TargetedFlip& flip) {
    const DescriptorKind kind = KindOf(descriptor);
    if (kind == DescriptorKind::Closed) return SystemFailure(FlipOutcome::OutputFailed, EBADF);
    if (kind == DescriptorKind::Stream) return flip(OutputTarget::OnDescriptor(descriptor, options.placedCount));
    errno = 0;
    const FileHandle held = CreateScratchFile();
    if (!held) return OutputFailure(errno, {}, true);
    const FlipResult flipped = flip(OutputTarget::OnDescriptor(DescriptorOfStream(held.get()), nullptr));
    if (!flipped) return HeldFailure(flipped);
    return Deliver(held.get(), descriptor, kind == DescriptorKind::Regular, flipped, options.placedCount);
}

}  // namespace corvane
