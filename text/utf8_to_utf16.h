#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8 text as UTF-16; none for text that is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);
