#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Unicode text between its UTF-8 and UTF-16 forms, with validation in both directions: nothing
// malformed is ever turned into a guessed character.

bool IsHighSurrogate(std::uint32_t unit);
bool IsLowSurrogate(std::uint32_t unit);

struct DecodedCodePoint {
    std::uint32_t value = 0;
    std::size_t length = 0;  // bytes taken; 0 for an invalid, overlong or cut-short sequence
};

// The code point whose UTF-8 sequence starts at `text[index]`; surrogates and values beyond
// U+10FFFF are invalid.
DecodedCodePoint DecodeUtf8At(std::string_view text, std::size_t index);

// UTF-8 text as UTF-16; none for text that is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// Whether every surrogate in the text is a high one followed by a low one.
bool HasOnlyPairedSurrogates(std::u16string_view text);

// UTF-16 text as UTF-8; none for text holding an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view text);

// UTF-16 text as UTF-8 for showing: each unpaired surrogate becomes the three bytes UTF-8 would give
// its value, which no UTF-8 decoder takes (Utf8ToUtf16 refuses them), so text that cannot name a
// file is still shown whole and never passes for another name.
std::string Utf16ToUtf8ForShowing(std::u16string_view text);
