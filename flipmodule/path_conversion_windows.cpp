// The path conversion on Windows: the wide path to the system's ANSI code page with
// WideCharToMultiByte (CP_ACP, whole string with its terminator). A character the code page has
// no byte for fails the conversion rather than turning into a look-alike (Ł into L under code
// page 1252) or the default character, either of which could name another file; so does an
// unpaired surrogate. The buffer comes from the heap rather than the stack.

#include <windows.h>

#include <climits>
#include <cwchar>
#include <string_view>

#include "path_conversion.h"
#include "utf.h"

namespace corvane {

namespace {

// No ANSI code page takes more than two bytes for a UTF-16 unit, and UTF-8 takes at most three.
constexpr std::size_t kMostBytesPerUnit = 3;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows paths are UTF-16");

bool HasUnpairedSurrogate(const wchar_t* text, std::size_t length) {
    return !HasOnlyPairedSurrogates(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

}  // namespace

std::optional<std::string> ConvertPath(const BMPFlipChar* widePath) noexcept {
    if (widePath == nullptr) return std::nullopt;
    try {
        const std::size_t length = std::wcslen(widePath);
        if (length >= static_cast<std::size_t>(INT_MAX) / kMostBytesPerUnit - 1) return std::string();
        if (HasUnpairedSurrogate(widePath, length)) return std::string();
        // The UTF-8 code page takes neither the best-fit flag nor the used-default flag.
        const bool utf8 = GetACP() == CP_UTF8;
        BOOL usedDefault = FALSE;
        std::string buffer((length + 1) * kMostBytesPerUnit, '\0');
        const int converted =
            WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, widePath, -1, buffer.data(),
                                static_cast<int>(buffer.size()), nullptr, utf8 ? nullptr : &usedDefault);
        // An empty string names no file.
        if (converted <= 0 || usedDefault) return std::string();
        buffer.resize(static_cast<std::size_t>(converted) - 1);  // the count includes the terminator
        return buffer;
    } catch (...) {
        return std::string();  // out of memory: a path that opens no file
    }
}

}  // namespace corvane
