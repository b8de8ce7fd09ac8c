#pragma once

// How the library's narrow paths name files. On POSIX a path is the system's bytes. On Windows the
// C runtime's narrow calls read a path in the ANSI code page, which cannot spell every name a
// folder holds (日本.bmp under code page 1252): the library opens every file through the system's
// UTF-16 calls, taking its narrow paths in the ANSI code page as those calls would, or in UTF-8
// while an object of Utf8Paths lives in the calling thread.

#include <cstdio>
#include <optional>
#include <string>

namespace corvane {

class Utf8Paths {
public:
    Utf8Paths() noexcept;
    ~Utf8Paths();
    Utf8Paths(const Utf8Paths&) = delete;
    Utf8Paths& operator=(const Utf8Paths&) = delete;

private:
    bool before;
};

// fopen, remove and rename (never replacing) of a narrow path, as above; errno set on failure.
std::FILE* OpenPath(const char* path, const char* mode);
int RemovePath(const char* path);
// Whether the path names a folder (links followed).
bool IsFolderPath(const char* path);

#if defined(_WIN32)
// The UTF-16 name a narrow path stands for in the calling thread; empty (naming no file) when it
// cannot be converted.
std::wstring WidePathOf(const std::string& path);

// A UTF-16 name as the UTF-8 path a Utf8Paths scope reads: none for a null name, empty (naming no
// file) for one that is not whole UTF-16 (an unpaired surrogate).
std::optional<std::string> Utf8PathOf(const wchar_t* widePath);
#endif

}  // namespace corvane
