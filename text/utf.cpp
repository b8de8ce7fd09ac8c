/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. DecodeUtf8At reads a sequence
 * through ReadLead and checks its continuation bytes, and Utf8ToUtf16 appends each result with
 * AppendUtf16, refusing the whole text at the first bad sequence. The UTF-16 side joins surrogate
 * pairs into code points before AppendUtf8 writes them. Utf16ToUtf8 first checks that every
 * surrogate is paired, then reuses the showing conversion, which on such text gives ordinary
 * UTF-8.
 */
#include "utf.h"

namespace {

struct SequenceStart {
    std::size_t length;
    std::uint32_t bits;      // the code point's bits held by the lead byte
    std::uint32_t smallest;  // below it, the sequence is overlong
};

// A continuation byte (0x80 to 0xBF) or any byte from 0xF8 up gets length 0; leads 0xC0, 0xC1 and
// 0xF5 to 0xF7 pass here and are refused later by the overlong or range check.
SequenceStart ReadLead(std::uint8_t lead) {
    if (lead < 0x80) return {1, lead, 0};
    if ((lead & 0xE0) == 0xC0) return {2, lead & 0x1Fu, 0x80};
    if ((lead & 0xF0) == 0xE0) return {3, lead & 0x0Fu, 0x800};
    if ((lead & 0xF8) == 0xF0) return {4, lead & 0x07u, 0x10000};
    return {0, 0, 0};
}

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

void AppendUtf16(std::u16string& out, std::uint32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    // U+1F600: offset 0xF600 gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
    const std::uint32_t offset = codePoint - 0x10000;
    out += static_cast<char16_t>(0xD800 + (offset >> 10));
    out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
}

}  // namespace

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

DecodedCodePoint DecodeUtf8At(std::string_view text, std::size_t index) {
    const SequenceStart start = ReadLead(static_cast<std::uint8_t>(text[index]));
    // text[index] is read before any bound check, so index must be below text.size(); a sequence
    // running past the end is refused.
    if (start.length == 0 || index + start.length > text.size()) return {};
    std::uint32_t value = start.bits;
    for (std::size_t offset = 1; offset < start.length; ++offset) {
        const auto continuation = static_cast<std::uint8_t>(text[index + offset]);
        if ((continuation & 0xC0) != 0x80) return {};
        // For 0xC3 0xA9 the lead bits are 0x03 and the continuation bits 0x29, so the value is
        // (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (continuation & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < start.smallest || value > 0x10FFFF || surrogate) return {};
    return {value, start.length};
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes, so this reserve is never outgrown.
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const DecodedCodePoint decoded = DecodeUtf8At(text, index);
        if (decoded.length == 0) return std::nullopt;
        AppendUtf16(out, decoded.value);
        index += decoded.length;
    }
    return out;
}

bool HasOnlyPairedSurrogates(std::u16string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (IsLowSurrogate(text[index])) return false;
        if (IsHighSurrogate(text[index])) {
            // A high surrogate at the end, or before a unit that is not low, is unpaired; a valid
            // pair is skipped whole so its low half is never seen alone.
            if (index + 1 >= text.size() || !IsLowSurrogate(text[index + 1])) return false;
            ++index;
        }
    }
    return true;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
    if (!HasOnlyPairedSurrogates(text)) return std::nullopt;
    return Utf16ToUtf8ForShowing(text);
}

std::string Utf16ToUtf8ForShowing(std::u16string_view text) {
    std::string out;
    out.reserve(3 * text.size());  // no UTF-16 unit takes more than three UTF-8 bytes
    for (std::size_t index = 0; index < text.size(); ++index) {
        std::uint32_t codePoint = text[index];
        // Only a high unit directly followed by a low one is joined; any other surrogate goes on
        // as its own value through the three-byte branch.
        if (IsHighSurrogate(codePoint) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[index + 1] - 0xDC00u);
            ++index;
        }
        AppendUtf8(out, codePoint);
    }
    return out;
}
