#include "CorvaneBMPFlip.h"

#include "bmp_image.h"
#include "image_mirror.h"
#include "path_conversion.h"

namespace {

int FlipFile(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath, int direction) {
    corvane::BmpImage image;
    const auto input = corvane::ConvertPath(inputPath);
    if (!image.Load(corvane::NarrowPathOrNull(input))) return FlipLoadFailed;
    if (direction == FlipVertical) corvane::MirrorTopToBottom(image);
    if (direction == FlipHorizontal) corvane::MirrorLeftToRight(image);
    const auto output = corvane::ConvertPath(outputPath);
    return image.Save(corvane::NarrowPathOrNull(output)) ? FlipFinished : FlipSaveFailed;
}

}  // namespace

extern "C" BMPFLIP_API int BMPFLIP_CALL BMPFlip(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath,
                                                int direction) {
    try {
        return FlipFile(inputPath, outputPath, direction);
    } catch (...) {
        // Nothing in the flip throws; this keeps the C boundary closed to exceptions all the same.
        return FlipLoadFailed;
    }
}
