#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

// Copies `text` into the caller's `buffer` of `size` bytes, null-terminated, cut at the last whole
// UTF-8 character that fits; writes nothing when `buffer` is null or `size` is 0.
void CopyReason(std::string_view text, char* buffer, std::size_t size) noexcept;

}  // namespace corvane
