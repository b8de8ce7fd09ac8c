/*
 * Flips by loading the whole picture into a pixel grid. The input is checked unchanged and closed,
 * then the picture is mirrored and saved.
 */
#include "grid_flip.h"

#include <corvane/bmp_image.h>

#include "image_mirror.h"
#include "image_save.h"

namespace corvane {

WayOutcome FlipThroughGrid(FileHandle& input, const StoredHeaders& headers, const OutputTarget& output,
                           FlipDirection direction, const InputWatch& watch) {
    BmpImage image;
    if (!input || !LoadAfterHeaders(input.get(), headers, image)) return WayOutcome::InputRefused;
    // Nothing has been written yet, so a change answers InputChanged, never ChangedAfterWrites.
    if (const WayOutcome settled = watch.BeforeCommit(false); settled != WayOutcome::Flipped) return settled;
    input.reset();
    MirrorImage(image, direction);
    if (output.NamesNothing()) return WayOutcome::OutputFailed;
    const bool saved =
        SaveImageThrough(image, [&] { return output.Begin(FileReplacement::DirectWrite::Allowed, nullptr); });
    return saved ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

}  // namespace corvane
