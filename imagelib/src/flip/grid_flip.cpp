#include "grid_flip.h"

#include <corvane/bmp_image.h>

#include "image_mirror.h"

namespace corvane {

WayOutcome FlipThroughGrid(FileHandle& input, const StoredHeaders& headers, const char* outputPath,
                           FlipDirection direction) {
    BmpImage image;
    if (!input || !LoadAfterHeaders(input.get(), headers, image)) return WayOutcome::InputRefused;
    input.reset();
    if (direction == FlipDirection::TopToBottom) MirrorTopToBottom(image);
    if (direction == FlipDirection::LeftToRight) MirrorLeftToRight(image);
    return image.Save(outputPath) ? WayOutcome::Flipped : WayOutcome::OutputFailed;
}

}  // namespace corvane
