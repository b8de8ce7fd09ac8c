#include "grid_flip.h"

#include "CorvaneBMPFlip.h"
#include "bmp_image.h"
#include "image_mirror.h"
#include "stored_parts.h"

namespace corvane {

namespace {

// The headers are read first, so that a picture whose output BMP's 32-bit size fields cannot hold
// is answered as an output that cannot be written before any pixel is read, as the stored way does.
int LoadPicture(std::FILE* input, BmpImage& image, FlipProgress* progress) {
    const StoredHeaders headers = ReadStoredHeaders(input);
    if (progress) progress->layout = headers.layout;
    if (headers.readFailed || !headers.layout.Accepted()) return FlipLoadFailed;
    std::uint8_t written[kHeadersBytes];
    const StoredLayout& layout = headers.layout;
    if (!StoreWrittenHeaders(layout.width, layout.height, layout.bitDepth, headers.infoHeader.biXPelsPerMeter,
                             headers.infoHeader.biYPelsPerMeter, written)) {
        return FlipSaveFailed;
    }
    return LoadAfterHeaders(input, headers, image) ? FlipFinished : FlipLoadFailed;
}

}  // namespace

int FlipThroughGrid(FileHandle& input, const char* outputPath, int direction, FlipProgress* progress) {
    BmpImage image;
    if (!input) return FlipLoadFailed;
    if (const int loaded = LoadPicture(input.get(), image, progress); loaded != FlipFinished) return loaded;
    input.reset();
    if (progress) progress->inputRead = true;
    if (direction == FlipVertical) MirrorTopToBottom(image);
    if (direction == FlipHorizontal) MirrorLeftToRight(image);
    return image.Save(outputPath) ? FlipFinished : FlipSaveFailed;
}

}  // namespace corvane
