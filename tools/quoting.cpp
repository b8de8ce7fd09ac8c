/*
 * Quotes file names for messages in the shell's syntax. WhatNameNeeds scans the name once and
 * picks the weakest form that is enough: as it is, in quotes, or in $'...' escapes. QuoteName then
 * hands the name to the matching builder. Valid printable UTF-8 beyond ASCII passes through in
 * every form. Control bytes, DEL, C1 controls and invalid UTF-8 force the escaped form.
 */
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "messages.h"
#include "utf.h"

namespace {

// Characters that mean nothing to the shell anywhere in a word. ':' is not among them: a name
// such as "x: No such file or directory" would read as part of the message.
bool IsPlain(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("%+,-./@_").find(static_cast<char>(c)) != std::string_view::npos;
}

// Bytes of the UTF-8 character that starts at `at` when it is valid and printable, else 0. The C1
// controls (U+0080 to U+009F) are not printable: some terminals act on them.
std::size_t PrintableCharacterLength(std::string_view text, std::size_t at) {
    const DecodedCodePoint decoded = DecodeUtf8At(text, at);
    // A length of 1 or 0 from the decoder means the byte does not start a valid multibyte
    // character, so the answer is 0. Values below 0xA0 are the C1 controls.
    return decoded.length > 1 && decoded.value >= 0xA0 ? decoded.length : 0;
}

enum class Need { Nothing, Quotes, Escapes };

Need WhatNameNeeds(std::string_view name) {
    // An empty name needs quotes, so it shows as ''.
    Need need = name.empty() ? Need::Quotes : Need::Nothing;
    for (std::size_t at = 0; at < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        if (c >= 0x80) {
            const std::size_t length = PrintableCharacterLength(name, at);
            // Escapes outrank quotes, so the scan stops at the first byte that needs them.
            if (length == 0) return Need::Escapes;
            at += length;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return Need::Escapes;
        if (!IsPlain(c)) need = Need::Quotes;
        ++at;
    }
    return need;
}

std::string InQuotes(std::string_view name) {
    const bool hasSingleQuote = name.find('\'') != std::string_view::npos;
    // Double quotes are used only when there is a single quote and nothing special inside double
    // quotes. Otherwise each single quote closes, escapes and reopens: it's$.bmp becomes
    // 'it'\''s$.bmp'.
    const bool inDoubleQuotes = hasSingleQuote && name.find_first_of("\"$`\\!") == std::string_view::npos;
    const char quote = inDoubleQuotes ? '"' : '\'';
    std::string quoted(1, quote);
    for (const char c : name) {
        if (c == '\'' && !inDoubleQuotes) {
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back(quote);
    return quoted;
}

std::string EscapedByte(unsigned char c) {
    switch (c) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\v': return "\\v";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case '\\': return "\\\\";
        case '\'': return "\\'";
        default: break;
    }
    char octal[8];
    // Every other byte is shown as three octal digits: ESC, 0x1B, becomes \033.
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(c));
    return octal;
}

std::string InEscapes(std::string_view name) {
    std::string quoted = "$'";
    for (std::size_t at = 0; at < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        const std::size_t length = c >= 0x80 ? PrintableCharacterLength(name, at) : 0;
        if (length > 0) {
            quoted.append(name.substr(at, length));
            at += length;
        } else {
            // A backslash or a single quote would end or change the $'...' word, so each one goes
            // through EscapedByte.
            const bool printable = c >= 0x20 && c < 0x7F && c != '\\' && c != '\'';
            if (printable) {
                quoted.push_back(static_cast<char>(c));
            } else {
                quoted.append(EscapedByte(c));
            }
            ++at;
        }
    }
    quoted.push_back('\'');
    return quoted;
}

}  // namespace

std::string QuoteName(const std::string& name) {
    switch (WhatNameNeeds(name)) {
        case Need::Nothing: return name;
        case Need::Quotes: return InQuotes(name);
        case Need::Escapes: return InEscapes(name);
    }
    // This line is reached only for a value outside the enumerators, and it takes the strongest
    // quoting.
    return InEscapes(name);
}
