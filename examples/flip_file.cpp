// Checks a BMP file and flips it with the image library's own call, saying why when it cannot.
//
//   flip_file INPUT OUTPUT [--horizontal]
#include <cstdio>
#include <cstring>

#include <corvane/image_library.h>

int main(int argc, char** argv) {
    // The only accepted fourth argument is --horizontal; bad arguments exit with 2, apart from the
    // 1 used for failures.
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--horizontal") != 0)) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT [--horizontal]\n", argv[0]);
        return 2;
    }
    // The check is printed for information only: the flip below runs either way and reports its
    // own reason.
    const corvane::FileCheck check = corvane::CheckFile(argv[1]);
    if (check.Accepted()) {
        std::printf("%s: %d x %d pixels, %d bits per pixel, %llu rows missing\n", argv[1],
                    static_cast<int>(check.layout.width), static_cast<int>(check.layout.height), check.layout.bitDepth,
                    static_cast<unsigned long long>(check.missingRows));
    } else {
        std::printf("%s: refused: %s\n", argv[1], check.reason.c_str());
    }

    // The usage test above allows a fourth argument only when it is --horizontal.
    const auto direction = argc == 4 ? corvane::FlipDirection::LeftToRight : corvane::FlipDirection::TopToBottom;
    const corvane::FlipResult result = corvane::FlipFile(argv[1], argv[2], direction);
    switch (result.outcome) {
        case corvane::FlipOutcome::Flipped: std::printf("flipped %s into %s\n", argv[1], argv[2]); return 0;
        case corvane::FlipOutcome::InputRefused:
            std::fprintf(stderr, "cannot read %s: %s\n", argv[1], result.reason.c_str());
            return 1;
        case corvane::FlipOutcome::OutputFailed:
            std::fprintf(stderr, "cannot write %s: %s\n", argv[2], result.reason.c_str());
            return 1;
        case corvane::FlipOutcome::OutputKept:  // only where FlipOptions::keepExistingOutput asks
            std::fprintf(stderr, "kept %s: a file of that name was there\n", argv[2]);
            return 1;
    }
    // Reached only for an outcome that the switch does not name.
    return 1;
}
