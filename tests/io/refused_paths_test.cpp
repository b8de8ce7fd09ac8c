// Paths that cannot serve as input or output: BMPFlip answers 222 for an input it cannot read and
// 333 for an output it cannot write, and touches nothing; and a file the caller may write, which is
// flipped in place even in a folder the caller may not write. Permission bits do not bind root, so
// these cases run as an unprivileged user when the tests run as root.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "flip_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

struct RefusedPathCase {
    const char* name;
    const char* input;  // a name in the test's folder
    const char* output;
    int expected;
};

void PrintTo(const RefusedPathCase& c, std::ostream* out) { *out << c.input << " -> " << c.output; }

// The folder holds: picture.bmp (readable), locked.bmp (mode 000), folder/ (an empty directory)
// and sealed/ (mode 555, holding picture.bmp and open.bmp, which anyone may write).
class PermissionFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        std::filesystem::copy_file(TestDataPath("bmpsuite/good/rgb24.bmp"), folder.File("picture.bmp"));
        std::filesystem::copy_file(TestDataPath("bmpsuite/good/rgb24.bmp"), folder.File("locked.bmp"));
        ASSERT_EQ(chmod(folder.File("locked.bmp").c_str(), 0), 0);
        std::filesystem::create_directory(folder.File("folder"));
        std::filesystem::create_directory(folder.File("sealed"));
        std::filesystem::copy_file(TestDataPath("bmpsuite/good/rgb24.bmp"), folder.File("sealed/picture.bmp"));
        std::filesystem::copy_file(TestDataPath("bmpsuite/good/rgb24.bmp"), folder.File("sealed/open.bmp"));
        ASSERT_EQ(chmod(folder.File("sealed/open.bmp").c_str(), 0666), 0);
        ASSERT_EQ(chmod(folder.File("sealed").c_str(), 0555), 0);
    }

    TempDir folder;
};

class RefusedPath : public PermissionFolder, public testing::WithParamInterface<RefusedPathCase> {};

TEST_P(RefusedPath, AnswersTheFailureAndChangesNothing) {
    const RefusedPathCase& c = GetParam();
    const std::string entriesBefore = folder.ListEntries();
    const Bytes picture = ReadFileBytes(folder.File("picture.bmp"));
    const std::optional<int> result = RunInChild(ChildSetup::WithoutPrivileges(), [&] {
        return FlipPaths(folder.File(c.input), folder.File(c.output), FlipVertical);
    });
    ASSERT_TRUE(result.has_value()) << "the child did not answer";
    if (*result == kChildSetupFailed)
        GTEST_SKIP() << "running as root and cannot drop privileges to check permission bits";
    EXPECT_EQ(*result, c.expected);
    EXPECT_EQ(folder.ListEntries(), entriesBefore);
    EXPECT_EQ(ReadFileBytes(folder.File("picture.bmp")), picture);
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("folder")));
    EXPECT_EQ(ReadFileBytes(folder.File("sealed/picture.bmp")), picture);
    EXPECT_EQ(ReadFileBytes(folder.File("sealed/open.bmp")), picture);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("sealed")), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPath,
    testing::Values(RefusedPathCase{"UnreadableInput", "locked.bmp", "out.bmp", FlipLoadFailed},
                    RefusedPathCase{"UnreadableInputInPlace", "locked.bmp", "locked.bmp", FlipLoadFailed},
                    RefusedPathCase{"DirectoryAsInput", "folder", "out.bmp", FlipLoadFailed},
                    RefusedPathCase{"DirectoryAsOutput", "picture.bmp", "folder", FlipSaveFailed},
                    RefusedPathCase{"OutputDirectoryWithoutWritePermission", "picture.bmp", "sealed/out.bmp",
                                    FlipSaveFailed},
                    RefusedPathCase{"InPlaceInDirectoryWithoutWritePermission", "sealed/picture.bmp",
                                    "sealed/picture.bmp", FlipSaveFailed}),
    [](const testing::TestParamInfo<RefusedPathCase>& testParam) { return std::string(testParam.param.name); });

TEST_F(PermissionFolder, AWritableFileInAFolderWithoutWritePermissionIsFlippedInPlace) {
    const std::string path = folder.File("sealed/open.bmp");
    ASSERT_EQ(FlipPaths(folder.File("picture.bmp"), folder.File("mirrored.bmp"), FlipVertical), FlipFinished);
    const std::optional<int> result =
        RunInChild(ChildSetup::WithoutPrivileges(), [&] { return FlipPaths(path, path, FlipVertical); });
    ASSERT_TRUE(result.has_value()) << "the child did not answer";
    if (*result == kChildSetupFailed)
        GTEST_SKIP() << "running as root and cannot drop privileges to check permission bits";
    EXPECT_EQ(*result, FlipFinished);
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(folder.File("mirrored.bmp")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("sealed")), {}), 2);
}

}  // namespace CORVANE_TEST_FILE
