/*
 * Turns UTF-8 into UTF-16. DecodeUtf8At reads one sequence, checking its lead, length,
 * continuation bytes and range. Utf8ToUtf16 then appends the result as one unit or as a surrogate
 * pair, refusing the whole text at the first bad sequence.
 */
#include "utf8_to_utf16.h"

#include <cstdint>

namespace {

// A length of 0 marks a sequence that cannot be decoded.
struct DecodedCodePoint {
    std::uint32_t value;
    std::size_t length;
};

// The code point starting at `text[index]`; length 0 for an invalid or overlong sequence.
DecodedCodePoint DecodeUtf8At(std::string_view text, std::size_t index) {
    const auto lead = static_cast<std::uint8_t>(text[index]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    std::uint32_t value = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else
        return {0, 0};
    // A sequence cut short by the end of the text is refused before any continuation byte is read.
    if (index + length > text.size()) return {0, 0};
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto continuation = static_cast<std::uint8_t>(text[index + offset]);
        if ((continuation & 0xC0) != 0x80) return {0, 0};
        value = (value << 6) | (continuation & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // 0xE0 0x80 0x80 decodes to 0, below 0x800, and is refused as overlong; encoded surrogates and
    // values past U+10FFFF are refused too.
    if (value < smallest || value > 0x10FFFF || surrogate) return {0, 0};
    return {value, length};
}

}  // namespace

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const DecodedCodePoint decoded = DecodeUtf8At(text, index);
        if (decoded.length == 0) return std::nullopt;
        if (decoded.value < 0x10000) {
            out += static_cast<char16_t>(decoded.value);
        } else {
            // U+10000 has offset 0 and becomes 0xD800 0xDC00; U+10FFFF becomes 0xDBFF 0xDFFF.
            const std::uint32_t offset = decoded.value - 0x10000;
            out += static_cast<char16_t>(0xD800 + (offset >> 10));
            out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        }
        index += decoded.length;
    }
    return out;
}
