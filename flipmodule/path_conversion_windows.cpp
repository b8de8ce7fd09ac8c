// The path conversion on Windows: the wide path to the system's ANSI code page with
// WideCharToMultiByte (CP_ACP, no flags, whole string with its terminator, no default character),
// into a buffer of twice the character count with the terminator. The buffer comes from the heap
// rather than the stack.

#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "path_conversion.h"

namespace corvane {

std::optional<std::string> ConvertPath(const BMPFlipChar* widePath) noexcept {
    if (widePath == nullptr) return std::nullopt;
    try {
        const std::size_t length = std::wcslen(widePath);
        if (length >= static_cast<std::size_t>(INT_MAX / 2)) return std::string();
        // Starts as the empty string: a failed conversion leaves a path that names no file.
        std::string buffer((length + 1) * 2, '\0');
        const int converted = WideCharToMultiByte(CP_ACP, 0, widePath, -1, buffer.data(),
                                                  static_cast<int>(buffer.size()), nullptr, nullptr);
        // A conversion that ran out of room may have left part of the path without a terminator.
        if (converted <= 0) return std::string();
        buffer.resize(std::strlen(buffer.c_str()));
        return buffer;
    } catch (...) {
        return std::string();  // out of memory: a path that opens no file
    }
}

}  // namespace corvane
