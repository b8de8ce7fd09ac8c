// The version a caller compiles against (<corvane/version.h>, through the umbrella header) and the
// one the library was built as are the project's version, number by number.

#include <gtest/gtest.h>

#include <string>

#include <corvane/image_library.h>

#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

TEST(LibraryVersion, MacrosNumbersAndLibraryAllNameTheProjectVersion) {
    const std::string numbers = std::to_string(CORVANE_VERSION_MAJOR) + "." + std::to_string(CORVANE_VERSION_MINOR) +
                                "." + std::to_string(CORVANE_VERSION_PATCH) + "." +
                                std::to_string(CORVANE_VERSION_BUILD);
    EXPECT_EQ(numbers, CORVANE_PROJECT_VERSION);
    EXPECT_STREQ(CORVANE_VERSION_STRING, CORVANE_PROJECT_VERSION);
    EXPECT_STREQ(corvane::LibraryVersion(), CORVANE_PROJECT_VERSION);
}

}  // namespace CORVANE_TEST_FILE
