#include "reason_buffer.h"

#include <cstring>

namespace corvane {

namespace {

bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

// The longest prefix of `text` of at most `room` bytes that ends between two UTF-8 characters.
std::size_t WholeCharactersIn(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text.size();
    std::size_t length = room;
    while (length > 0 && ContinuesCharacter(text[length])) --length;
    return length;
}

}  // namespace

void CopyReason(std::string_view text, char* buffer, std::size_t size) noexcept {
    if (buffer == nullptr || size == 0) return;
    const std::size_t length = WholeCharactersIn(text, size - 1);
    if (length > 0) std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace corvane
