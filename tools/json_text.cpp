/*
 * Writes a file name as JSON members, adding its bytes in hexadecimal when they are not valid
 * UTF-8.
 */
#include "json_text.h"

#include <cstdio>

#include <corvane/file_report.h>

#include "utf.h"

namespace {

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // Bytes below 0x80 count as one; any other start is decoded, and a length of 0 marks
        // invalid text.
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
        // Each byte as two lowercase digits, e.g. byte 233 gives "e9".
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += pair;
    }
    return text;
}

}  // namespace

std::string JsonNameMembers(std::string_view member, std::string_view name) {
    std::string json = corvane::JsonString(member) + ":" + corvane::JsonString(name);
    if (IsValidUtf8(name)) return json;
    return json + "," + corvane::JsonString(std::string(member) + "Bytes") + ":" +
           corvane::JsonString(Hexadecimal(name));
}
