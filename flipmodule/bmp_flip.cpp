#include <corvane/flip.h>

#include "CorvaneBMPFlip.h"
#include "path_conversion.h"

namespace {

static_assert(FlipVertical == 0 && FlipHorizontal == 1, "BMPFlip's directions are the library's numbers");

// The one place the library's answer becomes the C result code. A picture whose file would pass
// 4 GiB is one that loading may hold and saving cannot write.
int ResultCode(const corvane::FlipResult& result) {
    switch (result.outcome) {
        case corvane::FlipOutcome::Flipped: return FlipFinished;
        case corvane::FlipOutcome::InputRefused:
            return result.refusal == corvane::LayoutRefusal::MirrorTooLarge ? FlipSaveFailed : FlipLoadFailed;
        case corvane::FlipOutcome::OutputFailed:
        case corvane::FlipOutcome::OutputKept: return FlipSaveFailed;  // BMPFlip never keeps an output
    }
    return FlipSaveFailed;
}

}  // namespace

extern "C" BMPFLIP_API int BMPFLIP_CALL BMPFlip(const BMPFlipChar* inputPath, const BMPFlipChar* outputPath,
                                                int direction) {
    // The conversions and the flip are noexcept: no exception reaches the C boundary. A path that
    // names no file (null, empty, or not convertible) is refused by the flip itself.
#if defined(_WIN32)
    // Windows names files in UTF-16: the flip reaches them by those names, whatever the ANSI code
    // page could spell.
    return ResultCode(corvane::FlipFile(inputPath, outputPath, corvane::DirectionOfNumber(direction)));
#else
    const auto input = corvane::ConvertPath(inputPath);
    const auto output = corvane::ConvertPath(outputPath);
    return ResultCode(corvane::FlipFile(corvane::NarrowPathOrNull(input), corvane::NarrowPathOrNull(output),
                                        corvane::DirectionOfNumber(direction)));
#endif
}
