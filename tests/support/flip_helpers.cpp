/*
 * Lets tests give UTF-8 paths to BMPFlip, which takes UTF-16 strings. Each path is converted, and
 * text that is not UTF-8 is reported as a test failure.
 */
#include "flip_helpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "utf.h"

namespace testing_support {

std::u16string ToUtf16(const std::string& utf8) {
    std::optional<std::u16string> wide = Utf8ToUtf16(utf8);
    if (!wide) {
        ADD_FAILURE() << "not UTF-8: " << utf8;
        return {};
    }
    return *std::move(wide);
}

int FlipPaths(const std::string& input, const std::string& output, int direction) {
    const std::u16string wideInput = ToUtf16(input);
    const std::u16string wideOutput = ToUtf16(output);
    // The two converted strings live until BMPFlip returns, so their c_str buffers stay valid
    // during the call. A path that failed to convert is passed as an empty string.
    return BMPFlip(reinterpret_cast<const BMPFlipChar*>(wideInput.c_str()),
                   reinterpret_cast<const BMPFlipChar*>(wideOutput.c_str()), direction);
}

}  // namespace testing_support
