/*
 * Gives the library's narrow paths to the system. On Windows each path is widened to UTF-16 and
 * passed to the wide C runtime or Win32 call. The path is read as UTF-8 while a Utf8Paths object
 * lives in the calling thread, and in the ANSI code page otherwise. On POSIX the bytes go straight
 * to fopen, remove and stat. A thread-local flag records the encoding; Utf8Paths sets it and
 * restores it, so scopes nest.
 */
#include "host_path.h"

#include <cerrno>
#include <climits>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace corvane {

namespace {
// Being thread_local, one thread's Utf8Paths scope never changes how another thread converts its
// paths.
thread_local bool pathsInUtf8 = false;
}

// The previous value is kept so that a nested scope's end restores the outer scope's setting
// rather than clearing it.
Utf8Paths::Utf8Paths() noexcept : before(pathsInUtf8) { pathsInUtf8 = true; }

Utf8Paths::~Utf8Paths() { pathsInUtf8 = before; }

#if defined(_WIN32)

std::wstring WidePathOf(const std::string& path) {
    // A path longer than the int length MultiByteToWideChar takes also yields empty, which callers
    // treat as naming no file.
    if (path.empty() || path.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const UINT codePage = pathsInUtf8 ? CP_UTF8 : CP_ACP;
    // Only in UTF-8 does an invalid byte sequence fail the conversion.
    const DWORD flags = pathsInUtf8 ? MB_ERR_INVALID_CHARS : 0;
    const int length = static_cast<int>(path.size());
    // With no buffer this returns the unit count; the explicit length counts no terminator
    // ("a.bmp" gives 5).
    const int units = MultiByteToWideChar(codePage, flags, path.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, flags, path.data(), length, wide.data(), units);
    return wide;
}

std::optional<std::string> Utf8PathOf(const wchar_t* widePath) {
    if (widePath == nullptr) return std::nullopt;
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, widePath, -1, nullptr, 0, nullptr, nullptr);
    // A count of 1 is the terminator alone; 0 means the conversion failed.
    if (bytes <= 1) return std::string();
    std::string path(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, widePath, -1, path.data(), bytes, nullptr, nullptr);
    path.resize(static_cast<std::size_t>(bytes) - 1);  // the count includes the terminator
    return path;
}

std::FILE* OpenPath(const char* path, const char* mode) {
    const std::wstring wide = WidePathOf(path);
    // An unconvertible path fails like a missing file.
    if (wide.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    // Widened byte by byte, which spells ASCII modes such as "wb" exactly.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(wide.c_str(), wideMode.c_str());
}

int RemovePath(const char* path) {
    const std::wstring wide = WidePathOf(path);
    if (wide.empty()) {
        errno = ENOENT;
        return -1;
    }
    return _wremove(wide.c_str());
}

bool IsFolderPath(const char* path) {
    const std::wstring wide = WidePathOf(path);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

#else

std::FILE* OpenPath(const char* path, const char* mode) { return std::fopen(path, mode); }

int RemovePath(const char* path) { return std::remove(path); }

bool IsFolderPath(const char* path) {
    struct stat status {};
    // stat follows links, so a link to a folder counts as a folder.
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

#endif

}  // namespace corvane
