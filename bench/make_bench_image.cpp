// make_bench_image WIDTH HEIGHT DEPTH OUTPUT: writes a test picture for the comparison script.
#include <cstdio>
#include <cstdlib>

#include "bench_picture.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bench_image WIDTH HEIGHT DEPTH OUTPUT\n");
        return 2;
    }
    corvane::BmpImage image;
    PaintBenchPicture(image, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
    if (!image.Save(argv[4])) {
        std::fprintf(stderr, "make_bench_image: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
