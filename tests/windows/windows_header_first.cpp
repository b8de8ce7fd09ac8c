// A Windows program includes <windows.h> first, with all its macros (min, max, RGB, ERROR, the
// compression names BI_RGB and the rest, the A/W function names): the library's public headers
// must compile after it and mean the same. The MinGW build compiles this file into image_tests,
// so a name that clashes again stops the Windows build.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include <corvane/image_library.h>

#include "temp_dir.h"
#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

// The library's compression values are the very values the platform gives the format's names.
static_assert(corvane::kCompressionRgb == static_cast<std::uint32_t>(BI_RGB));
static_assert(corvane::kCompressionRle8 == static_cast<std::uint32_t>(BI_RLE8));
static_assert(corvane::kCompressionRle4 == static_cast<std::uint32_t>(BI_RLE4));
static_assert(corvane::kCompressionBitFields == static_cast<std::uint32_t>(BI_BITFIELDS));

struct SavedCompression {
    int bitDepth;
    DWORD compression;  // as the platform names it
};

TEST(WindowsHeaderFirst, SavedFilesStoreThePlatformsCompressionValues) {
    testing_support::TempDir folder;
    const SavedCompression cases[] = {{1, BI_RGB},        {4, BI_RGB},  {8, BI_RGB},
                                      {16, BI_BITFIELDS}, {24, BI_RGB}, {32, BI_RGB}};
    for (const SavedCompression& saved : cases) {
        corvane::BmpImage image;
        ASSERT_TRUE(image.SetBitDepth(saved.bitDepth));
        ASSERT_TRUE(image.SetSize(3, 2));
        const std::string path = folder.File("depth" + std::to_string(saved.bitDepth) + ".bmp");
        ASSERT_TRUE(image.Save(path.c_str())) << saved.bitDepth;
        EXPECT_EQ(corvane::ReadInfoHeader(path.c_str()).biCompression, saved.compression) << saved.bitDepth;
        EXPECT_TRUE(corvane::CheckFile(path.c_str()).Accepted()) << saved.bitDepth;
    }
}

}  // namespace CORVANE_TEST_FILE
