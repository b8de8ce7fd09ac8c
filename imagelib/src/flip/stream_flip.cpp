// The flip of a file held in a caller's stream: its headers read and admitted as a file's are, its
// picture loaded, mirrored and saved to the caller's output.
#include <cerrno>

#include <corvane/bmp_image.h>
#include <corvane/flip.h>

#include "bmp_layout.h"
#include "file_head.h"
#include "flip_admission.h"
#include "flip_results.h"
#include "image_mirror.h"
#include "stream.h"

namespace corvane {

namespace {

// Seeks to the start, reads and admits the headers, then loads, mirrors and saves the picture;
// each failure after admission keeps the admitted layout and missing-row count.
FlipResult FlipHeldStream(std::FILE* input, std::uint64_t inputLength, std::FILE* output, FlipDirection direction,
                          const FlipOptions& options) {
    // errno is cleared before each step, so ErrorOr reports that step's error, or EIO when the
    // step set none.
    errno = 0;
    if (!SeekTo(input, 0)) return ReadFailure(ErrorOr(EIO), {});
    const StoredHeaders headers = ReadStoredHeaders(input, inputLength);
    if (headers.readFailed) return ReadFailure(ErrorOr(EIO), headers.layout);
    if (!headers.layout.Accepted()) return HeadersRefused(headers.layout);
    FlipResult admitted = Admit(headers.layout, MissingRows(headers.layout, inputLength), options, true);
    if (!admitted) return admitted;
    BmpImage image;
    errno = 0;
    if (!LoadAfterHeaders(input, headers, image)) {
        // A failed load without a stream error is reported as lack of memory for the pixel grid.
        if (!std::ferror(input)) return NoMemoryForGrid(admitted);
        FlipResult failure = ReadFailure(ErrorOr(EIO), admitted.layout);
        failure.missingRows = admitted.missingRows;
        return failure;
    }
    MirrorImage(image, direction);
    errno = 0;
    // The flush is checked too, so write errors held back in the stream's buffer are still
    // reported as an output failure.
    if (!image.SaveToStream(output) || std::fflush(output) != 0) {
        FlipResult failure = SystemFailure(FlipOutcome::OutputFailed, ErrorOr(EIO), admitted.layout);
        failure.missingRows = admitted.missingRows;
        return failure;
    }
    return admitted;
}

}  // namespace

FlipResult FlipStream(std::FILE* input, std::uint64_t inputLength, std::FILE* output, FlipDirection direction,
                      const FlipOptions& options) noexcept {
    return Shielded([&] { return FlipHeldStream(input, inputLength, output, direction, options); });
}

}  // namespace corvane
