// Mirrors a BMP file with BMPFlip, from C++.
//
//   flip_cpp [--horizontal] INPUT OUTPUT
//
// BMPFlip takes UTF-16 paths (char16_t here, wchar_t on Windows); the UTF-8 arguments are
// converted with a small decoder, since the standard library no longer offers one.
#include <CorvaneBMPFlip.h>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

static_assert(sizeof(BMPFlipChar) == sizeof(char16_t), "BMPFlip takes 16-bit code units");

// The UTF-8 text as UTF-16; none when a byte cannot start or continue a sequence.
std::optional<std::u16string> ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t index = 0; index < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[index]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC0 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF8 ? 4
                                                 : 0;
        if (length == 0 || index + length > utf8.size()) return std::nullopt;
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t next = 1; next < length; ++next) {
            const auto continuation = static_cast<std::uint8_t>(utf8[index + next]);
            if ((continuation & 0xC0) != 0x80) return std::nullopt;
            codePoint = (codePoint << 6) | (continuation & 0x3Fu);
        }
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            out += static_cast<char16_t>(codePoint);
        }
        index += length;
    }
    return out;
}

const BMPFlipChar* AsFlipPath(const std::u16string& path) { return reinterpret_cast<const BMPFlipChar*>(path.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    const bool horizontal = argc == 4 && std::string_view(argv[1]) == "--horizontal";
    if (argc != 3 && !horizontal) {
        std::fprintf(stderr, "usage: %s [--horizontal] INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    const char* inputName = argv[argc - 2];
    const char* outputName = argv[argc - 1];
    const auto input = ToUtf16(inputName);
    const auto output = ToUtf16(outputName);
    if (!input || !output) {
        std::fprintf(stderr, "the paths are not UTF-8\n");
        return 2;
    }

    const int result = BMPFlip(AsFlipPath(*input), AsFlipPath(*output), horizontal ? FlipHorizontal : FlipVertical);
    if (result == FlipFinished) {
        std::printf("flipped %s into %s\n", inputName, outputName);
        return 0;
    }
    std::fprintf(stderr, "%s %s (result %d)\n", result == FlipLoadFailed ? "cannot read" : "cannot write",
                 result == FlipLoadFailed ? inputName : outputName, result);
    return 1;
}
