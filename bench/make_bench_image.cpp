// make_bench_image WIDTH HEIGHT DEPTH OUTPUT [KIND]: writes a test picture for the comparison script.
// KIND picks a layout that saving does not write: `distinct` (8 bits: a grey ramp, no colour
// repeated in the table; without it the standard table, which repeats colours) and `555` (16 bits
// with 5-5-5 fields and no masks; without it 5-6-5 masks).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_picture.h"

namespace {

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int byte = 0; byte < size; ++byte)
        bytes[at + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(value >> (8 * byte));
}

// The bench picture's gradients as 5-5-5 words, bottom row first, after a 54-byte header.
bool WriteFiveFiveFive(int width, int height, const char* path) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 2 + 3) / 4 * 4;
    const std::size_t fileBytes = 54 + rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> bytes(fileBytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, static_cast<std::uint32_t>(fileBytes), 4);
    PutLittleEndian(bytes, 10, 54, 4);
    PutLittleEndian(bytes, 14, 40, 4);
    PutLittleEndian(bytes, 18, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(bytes, 22, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(bytes, 26, 1, 2);
    PutLittleEndian(bytes, 28, 16, 2);
    PutLittleEndian(bytes, 34, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)), 4);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned red = static_cast<unsigned>(column * 31 / width);
            const unsigned green = static_cast<unsigned>(row * 31 / height);
            const unsigned blue = static_cast<unsigned>((column ^ row) & 31);
            const std::size_t at =
                54 + rowBytes * static_cast<std::size_t>(height - 1 - row) + 2 * static_cast<std::size_t>(column);
            PutLittleEndian(bytes, at, red << 10 | green << 5 | blue, 2);
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make_bench_image WIDTH HEIGHT DEPTH OUTPUT [distinct|555]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int depth = std::atoi(argv[3]);
    const char* kind = argc == 6 ? argv[5] : "";
    bool written = false;
    if (depth == 16 && std::strcmp(kind, "555") == 0) {
        written = WriteFiveFiveFive(width, height, argv[4]);
    } else {
        corvane::BmpImage image;
        PaintBenchPicture(image, width, height, depth, std::strcmp(kind, "distinct") == 0);
        written = image.Save(argv[4]);
    }
    if (!written) {
        std::fprintf(stderr, "make_bench_image: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
