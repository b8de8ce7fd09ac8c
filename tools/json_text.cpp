#include "json_text.h"

#include <cstdio>

#include "utf.h"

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

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : DecodeUtf8At(text, at).length;
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Hexadecimal(std::string_view bytes) {
    std::string text;
    char pair[3];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += pair;
    }
    return text;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            json += EscapedAscii(c);
            ++at;
            continue;
        }
        const std::size_t length = DecodeUtf8At(text, at).length;
        json += length == 0 ? kReplacementCharacter : text.substr(at, length);
        at += length == 0 ? 1 : length;
    }
    return json + "\"";
}

std::string JsonNameMembers(std::string_view member, std::string_view name) {
    std::string json = JsonString(member) + ":" + JsonString(name);
    if (IsValidUtf8(name)) return json;
    return json + "," + JsonString(std::string(member) + "Bytes") + ":" + JsonString(Hexadecimal(name));
}
