// Any bytes handed to the loader: it answers true or false, never reads or writes out of bounds,
// and what it accepts is a picture within the pixel limit.

#include <corvane/bmp_image.h>

#include "fuzz_target.h"
#include "memory_stream.h"

using namespace corvane;

namespace {

// Reads the whole grid, so that a grid smaller than the size the image reports shows up under the
// sanitizer.
void ReadEveryPixel(const BmpImage& image) {
    unsigned sum = 0;
    for (int column = 0; column < image.Width(); ++column) {
        for (int row = 0; row < image.Height(); ++row) sum += image.GetPixel(column, row).alpha;
    }
    volatile unsigned sink = sum;
    static_cast<void>(sink);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetPixelLimit(kFuzzPixelLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BmpImage image;
    const bool loaded = LoadFromMemory(image, data, size);
    const int depth = image.BitDepth();
    FuzzCheck(depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32,
              "depth is one of 1, 4, 8, 16, 24, 32");
    FuzzCheck(image.Width() >= 1 && image.Height() >= 1, "width and height are at least 1");
    FuzzCheck(WithinPixelLimit(static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height())),
              "the grid is within the pixel limit");
    FuzzCheck(image.HasColorTable() == (depth <= 8), "a colour table exactly at 1, 4 and 8 bits");
    if (loaded) ReadEveryPixel(image);
    return 0;
}
