#include "path_conversion.h"

#include <cstdint>

namespace corvane {

namespace {

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::size_t WideLength(const BMPFlipChar* widePath) {
    std::size_t length = 0;
    while (widePath[length] != 0) ++length;
    return length;
}

// UTF-16 to UTF-8; empty when the text holds an unpaired surrogate.
std::string Utf16ToUtf8(const BMPFlipChar* text, std::size_t length) {
    std::string out;
    out.reserve(3 * length);  // no UTF-16 unit takes more than three UTF-8 bytes
    for (std::size_t index = 0; index < length; ++index) {
        std::uint32_t unit = static_cast<std::uint16_t>(text[index]);
        if (IsHighSurrogate(unit)) {
            const std::uint32_t next = index + 1 < length ? static_cast<std::uint16_t>(text[index + 1]) : 0;
            if (!IsLowSurrogate(next)) return std::string();
            unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            ++index;
        } else if (IsLowSurrogate(unit)) {
            return std::string();
        }
        AppendUtf8(out, unit);
    }
    return out;
}

}  // namespace

std::optional<std::string> ConvertPath(const BMPFlipChar* widePath) noexcept {
    if (widePath == nullptr) return std::nullopt;
    try {
        return Utf16ToUtf8(widePath, WideLength(widePath));
    } catch (...) {
        return std::string();  // out of memory: a path that opens no file
    }
}

}  // namespace corvane
