// The whole path of a flip, in memory: load, mirror both ways, save, and load what was saved. A
// picture that loads must mirror exactly, save, and come back with the same size and depth; at 24
// and 32 bits it must come back pixel for pixel.

#include <vector>

#include <corvane/bmp_image.h>

#include "fuzz_target.h"
#include "image_mirror.h"
#include "memory_stream.h"

using namespace corvane;

namespace {

// Every exec copies, mirrors, saves and reloads the whole grid, so this target keeps grids smaller
// than the loader's target does, to hold its pace.
constexpr std::uint64_t kSavePixelLimit = kFuzzPixelLimit / 16;

bool SameColors(const Pixel& first, const Pixel& second) {
    return first.blue == second.blue && first.green == second.green && first.red == second.red;
}

void CheckMirrorOf(BmpImage& original, BmpImage& mirrored) {
    const int width = original.Width();
    const int height = original.Height();
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            const Pixel moved = original.GetPixel(width - 1 - column, height - 1 - row);
            const Pixel here = mirrored.GetPixel(column, row);
            FuzzCheck(SameColors(here, moved), "every colour moved to the mirrored position");
            FuzzCheck(here.alpha == original.GetPixel(column, row).alpha, "every position kept its alpha");
        }
    }
}

void CheckSameImage(BmpImage& first, BmpImage& second) {
    for (int column = 0; column < first.Width(); ++column) {
        for (int row = 0; row < first.Height(); ++row) {
            FuzzCheck(first.GetPixel(column, row) == second.GetPixel(column, row), "true-colour pixels survive a save");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetPixelLimit(kSavePixelLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BmpImage image;
    if (!LoadFromMemory(image, data, size)) return 0;
    BmpImage original(image);
    FuzzCheck(original.Width() == image.Width() && original.Height() == image.Height(),
              "a loaded picture can be copied");
    MirrorTopToBottom(image);
    MirrorLeftToRight(image);
    CheckMirrorOf(original, image);

    const std::vector<std::uint8_t> saved = SaveToMemory(image);
    FuzzCheck(!saved.empty(), "a loaded picture can be saved");
    BmpImage reloaded;
    FuzzCheck(LoadFromMemory(reloaded, saved.data(), saved.size()), "a saved picture loads");
    FuzzCheck(reloaded.Width() == image.Width() && reloaded.Height() == image.Height(), "size survives a save");
    FuzzCheck(reloaded.BitDepth() == image.BitDepth(), "depth survives a save");
    if (image.BitDepth() == 24 || image.BitDepth() == 32) CheckSameImage(image, reloaded);
    return 0;
}
