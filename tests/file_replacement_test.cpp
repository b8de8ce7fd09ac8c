// When a replacement writes its target directly. The cases that must not get a temporary file run
// as an unprivileged user when the tests run as root, so that the folder's permission bits apply.

#include "file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <string>

#include "bmp_builder.h"
#include "child_process.h"
#include "temp_dir.h"

using corvane::FileReplacement;
using DirectWrite = corvane::FileReplacement::DirectWrite;
using namespace testing_support;

namespace {

// What Begin gave.
constexpr int kRefused = 0;
constexpr int kThroughTemporary = 1;
constexpr int kDirect = 2;

// Begins a replacement of `path`, writes "new" and commits; answers how it began.
int ReplaceWithNew(const std::string& path, DirectWrite directWrite) {
    auto replacement = FileReplacement::Begin(path.c_str(), directWrite);
    if (!replacement) return kRefused;
    // A negative result means the write or the commit failed after Begin, for example -2 for a
    // failed direct write, so it never equals any expected value.
    const int how = replacement->WritesDirectly() ? kDirect : kThroughTemporary;
    // Commit runs only if fputs succeeded.
    const bool written = std::fputs("new", replacement->Stream()) >= 0 && replacement->Commit();
    return written ? how : -how;
}

struct DirectWriteCase {
    const char* name;
    mode_t folderMode;
    DirectWrite directWrite;
    // The value ReplaceWithNew is expected to return: kRefused, kThroughTemporary or kDirect.
    int began;
};

// Lets gtest print a case by its name.
void PrintTo(const DirectWriteCase& c, std::ostream* out) { *out << c.name; }

class FileReplacementStart : public testing::TestWithParam<DirectWriteCase> {};

TEST_P(FileReplacementStart, AWritableFileInAFolderWithoutWritePermissionIsWrittenDirectlyOnlyWhereAllowed) {
    const DirectWriteCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    // The target is writable by everyone, so the unprivileged child can write it even when the
    // folder is closed to it.
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::optional<int> began =
        RunInChild(ChildSetup::WithoutPrivileges(), [&] { return ReplaceWithNew(target, c.directWrite); });
    // The folder's mode is restored before any ASSERT can return early, so the folder is never
    // left closed.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_TRUE(began.has_value());
    if (*began == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(*began, c.began);
    // A refused replacement must leave the old contents; both other outcomes must leave "new".
    const Bytes expected = c.began == kRefused ? Bytes{'o', 'l', 'd'} : Bytes{'n', 'e', 'w'};
    EXPECT_EQ(ReadFileBytes(target), expected);
    // Only the target remains, so no temporary file was left behind in any case.
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

// Each case is named by its name field, for example Cases/ClosedFolderDirectAllowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileReplacementStart,
    testing::Values(DirectWriteCase{"OpenFolder", 0777, DirectWrite::OnlyNonRegularTargets, kThroughTemporary},
                    DirectWriteCase{"ClosedFolderDirectAllowed", 0555, DirectWrite::Allowed, kDirect},
                    DirectWriteCase{"ClosedFolderOnlyNonRegular", 0555, DirectWrite::OnlyNonRegularTargets, kRefused}),
    [](const testing::TestParamInfo<DirectWriteCase>& testParam) { return std::string(testParam.param.name); });

// /dev/null is a character device, not a regular file, so it is written directly.
TEST(FileReplacementStart, ADeviceIsWrittenDirectlyEvenWhereOnlyNonRegularTargetsMayBe) {
    EXPECT_EQ(ReplaceWithNew("/dev/null", DirectWrite::OnlyNonRegularTargets), kDirect);
}

}  // namespace
