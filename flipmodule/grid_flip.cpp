/*
 * Loads the whole input into the pixel grid, closes it, mirrors the grid in place and saves it as
 * a new file.
 */
#include "grid_flip.h"

#include "CorvaneBMPFlip.h"
#include "bmp_image.h"
#include "image_mirror.h"

namespace corvane {

int FlipThroughGrid(FileHandle& input, const char* outputPath, int direction, FlipProgress* progress) {
    BmpImage image;
    if (!input || !image.LoadFromStream(input.get())) return FlipLoadFailed;
    input.reset();
    if (progress) progress->inputRead = true;
    // Any other direction leaves the grid as loaded.
    if (direction == FlipVertical) MirrorTopToBottom(image);
    if (direction == FlipHorizontal) MirrorLeftToRight(image);
    return image.Save(outputPath) ? FlipFinished : FlipSaveFailed;
}

}  // namespace corvane
