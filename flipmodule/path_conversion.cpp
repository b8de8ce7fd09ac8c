#include "path_conversion.h"

#include <string_view>

#include "utf.h"

namespace corvane {

std::optional<std::string> ConvertPath(const BMPFlipChar* widePath) noexcept {
    if (widePath == nullptr) return std::nullopt;
    try {
        return Utf16ToUtf8(std::u16string_view(widePath)).value_or(std::string());
    } catch (...) {
        return std::string();  // out of memory: a path that opens no file
    }
}

}  // namespace corvane
