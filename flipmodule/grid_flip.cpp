#include "grid_flip.h"

#include "CorvaneBMPFlip.h"
#include "bmp_image.h"
#include "image_mirror.h"

namespace corvane {

int FlipThroughGrid(std::FILE* input, const char* outputPath, int direction, FlipProgress* progress) {
    BmpImage image;
    if (input == nullptr || !image.LoadFromStream(input)) return FlipLoadFailed;
    if (progress) progress->inputRead = true;
    if (direction == FlipVertical) MirrorTopToBottom(image);
    if (direction == FlipHorizontal) MirrorLeftToRight(image);
    return image.Save(outputPath) ? FlipFinished : FlipSaveFailed;
}

}  // namespace corvane
