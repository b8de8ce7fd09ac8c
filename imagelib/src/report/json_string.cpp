/*
 * Quotes text as a JSON string. Valid UTF-8 passes through unchanged; quotes, backslashes and
 * control bytes are escaped; each byte that starts no valid sequence becomes U+FFFD.
 */
#include <cstdint>
#include <cstdio>

#include <corvane/file_report.h>

namespace corvane {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::string EscapedAscii(unsigned char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: break;
    }
    if (c >= 0x20 && c != 0x7F) return std::string(1, static_cast<char>(c));
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
    return escaped;
}

// The length of the valid UTF-8 sequence of two to four bytes at `at`; 0 for one that is invalid,
// overlong, cut short, a surrogate or beyond U+10FFFF.
std::size_t MultibyteLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    // The lead byte keeps only the bits its length leaves for the value: for length 3 the mask is
    // 0x7F >> 3 = 0x0F, so lead 0xE2 contributes 2.
    std::uint32_t value = lead & (0x7Fu >> length);
    for (std::size_t offset = 1; offset < length; ++offset) {
        const auto continuation = static_cast<unsigned char>(text[at + offset]);
        if ((continuation & 0xC0) != 0x80) return 0;
        value = value << 6 | (continuation & 0x3Fu);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // Overlong forms fall below the smallest value their length may hold: C0 80 decodes to 0,
    // which is under 0x80, and is refused.
    return value < kSmallest[length] || value > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            json += EscapedAscii(c);
            ++at;
            continue;
        }
        const std::size_t length = MultibyteLength(text, at);
        json += length == 0 ? kReplacementCharacter : text.substr(at, length);
        // An invalid byte is replaced alone and the scan resumes at the next byte, so each stray
        // continuation byte after it gets its own replacement.
        at += length == 0 ? 1 : length;
    }
    return json + "\"";
}

}  // namespace corvane
