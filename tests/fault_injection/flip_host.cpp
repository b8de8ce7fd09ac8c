// BMPFlip called directly, without the tool around it, for the fault-injection driver:
//
//   fault_flip_host INPUT OUTPUT DIRECTION
//
// Exits as the tool does: 0 for a written flip (999), 1 for an input that cannot be read (222),
// 3 for an output that cannot be written (333), 4 for any other answer, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>

#include "CorvaneBMPFlip.h"
#include "utf.h"

namespace {

int ExitStatusFor(int result) {
    switch (result) {
        case FlipFinished: return 0;
        case FlipLoadFailed: return 1;
        case FlipSaveFailed: return 3;
        default: return 4;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: fault_flip_host INPUT OUTPUT DIRECTION\n", stderr);
        return 2;
    }
    const auto input = Utf8ToUtf16(argv[1]);
    const auto output = Utf8ToUtf16(argv[2]);
    if (!input || !output) return 2;
    const int direction = std::atoi(argv[3]);
    return ExitStatusFor(BMPFlip(reinterpret_cast<const BMPFlipChar*>(input->c_str()),
                                 reinterpret_cast<const BMPFlipChar*>(output->c_str()), direction));
}
