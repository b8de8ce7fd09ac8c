/*
 * Converts the tool's UTF-8 names to host paths and opens files by path. The UTF-16 and narrow
 * conversions catch the conversion's exception and answer none instead. On Windows OpenFile calls
 * _wfopen with a widened mode.
 */
#include "host_paths.h"

#include <cstdio>
#include <exception>

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::optional<std::u16string> PathForFlip(const std::filesystem::path& path) {
    try {
        return path.u16string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> NarrowPath(const std::filesystem::path& path) {
    try {
        return path.string();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

corvane::FileHandle OpenFile(const std::filesystem::path& path, const char* mode) {
#if defined(_WIN32)
    // fopen mode letters are ASCII, so widening each char unchanged keeps them.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return corvane::FileHandle(_wfopen(path.c_str(), wideMode.c_str()));
#else
    return corvane::FileHandle(std::fopen(path.c_str(), mode));
#endif
}
