#include "flip_helpers.h"

#include <cstdint>

namespace testing_support {

std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t index = 0; index < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[index]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t value = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int offset = 1; offset < length; ++offset) value = (value << 6) | (utf8[index + static_cast<std::size_t>(offset)] & 0x3F);
        if (value >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
        index += static_cast<std::size_t>(length);
    }
    return out;
}

int FlipPaths(const std::string& input, const std::string& output, int direction) {
    const std::u16string wideInput = ToUtf16(input);
    const std::u16string wideOutput = ToUtf16(output);
    return BMPFlip(reinterpret_cast<const BMPFlipChar*>(wideInput.c_str()),
                   reinterpret_cast<const BMPFlipChar*>(wideOutput.c_str()), direction);
}

}  // namespace testing_support
