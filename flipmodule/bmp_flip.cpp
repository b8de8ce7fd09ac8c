#include "CorvaneBMPFlip.h"
#include "file_handle.h"
#include "file_position.h"
#include "grid_flip.h"
#include "path_conversion.h"
#include "row_blocks.h"
#include "stored_flip.h"

namespace {

// Regular files are flipped straight from their stored rows, a block at a time, complete or cut
// short; a pipe as input, a file flipped onto itself where no temporary file can be had, and memory
// refused for the blocks go through the pixel grid. Both ways write the same bytes.
int FlipFile(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath, int direction,
             corvane::FlipProgress& progress) {
    const auto input = corvane::ConvertPath(inputPath);
    const char* inputName = corvane::NarrowPathOrNull(input);
    if (inputName == nullptr || *inputName == '\0') return FlipLoadFailed;
    corvane::FileHandle file(std::fopen(inputName, "rb"));
    if (!file) return FlipLoadFailed;
    corvane::UseLargeStreamBuffer(file.get());

    const auto output = corvane::ConvertPath(outputPath);
    const char* outputName = corvane::NarrowPathOrNull(output);
    if (const auto result = corvane::FlipStoredRows(file, outputName, direction, &progress)) return *result;
    if (corvane::RegularFileLength(file.get())) std::rewind(file.get());
    progress = corvane::FlipProgress{};
    return corvane::FlipThroughGrid(file, outputName, direction, &progress);
}

}  // namespace

extern "C" BMPFLIP_API int BMPFLIP_CALL BMPFlip(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath,
                                                int direction) {
    corvane::FlipProgress progress;
    try {
        return FlipFile(inputPath, outputPath, direction, progress);
    } catch (...) {
        // Nothing in the flip throws; this keeps the C boundary closed to exceptions all the same.
        return progress.inputRead ? FlipSaveFailed : FlipLoadFailed;
    }
}
