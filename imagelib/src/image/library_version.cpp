/*
 * Reports the version string fixed by the build.
 */
#include <corvane/version.h>

namespace corvane {

const char* LibraryVersion() noexcept { return CORVANE_VERSION_STRING; }

}  // namespace corvane
