#pragma once

namespace corvane {

// Whether the library's narrow file calls open the file a UTF-8 path names. On POSIX they take the
// bytes as they are. On Windows they read the ANSI code page, which spells UTF-8 bytes the same way
// only for ASCII, or where that code page is UTF-8 (a program manifest's activeCodePage); any other
// path would open a file of another name.
bool NarrowCallsReach(const char* utf8Path) noexcept;

// Why NarrowCallsReach refuses a path.
inline constexpr const char* kPathBeyondCodePage =
    "a path outside ASCII needs the UTF-8 code page on Windows (activeCodePage in the program's manifest)";

}  // namespace corvane
