/*
 * Decides whether a UTF-8 path survives narrow file calls: on Windows only a null path, an
 * all-ASCII path or a UTF-8 ANSI code page passes, and elsewhere any path does.
 */
#include "utf8_path.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace corvane {

#if defined(_WIN32)

namespace {

bool IsAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80u) return false;
    }
    return true;
}

}  // namespace

bool NarrowCallsReach(const char* utf8Path) noexcept {
    return utf8Path == nullptr || IsAscii(utf8Path) || GetACP() == CP_UTF8;
}

#else

bool NarrowCallsReach(const char*) noexcept { return true; }

#endif

}  // namespace corvane
