// Loads a BMP file with the image library, rescales it and saves it.
//
//   rescale INPUT OUTPUT [PERCENT]
//
// PERCENT (default 50) scales both sides; the result is a 24-bit picture.
#include <cstdio>
#include <cstdlib>

#include <corvane/bmp_image.h>
#include <corvane/rescale.h>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT [PERCENT]\n", argv[0]);
        return 2;
    }
    const int percent = argc == 4 ? std::atoi(argv[3]) : 50;

    corvane::BmpImage image;
    if (!image.Load(argv[1])) {
        std::fprintf(stderr, "cannot read %s as a BMP file\n", argv[1]);
        return 1;
    }
    const int oldWidth = image.Width();
    const int oldHeight = image.Height();
    if (!corvane::Rescale(image, 'P', percent)) {
        std::fprintf(stderr, "cannot rescale to %d%%\n", percent);
        return 1;
    }
    if (!image.Save(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("rescaled %s (%dx%d) into %s (%dx%d)\n", argv[1], oldWidth, oldHeight, argv[2], image.Width(),
                image.Height());
    return 0;
}
