// A write that fails at any byte leaves the target as it was: a small picture of every depth is
// saved, and flipped in place, under every file-size limit from 0 up to its full size.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include <corvane/bmp_image.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "flip_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Three columns and two rows of different colours, so that a mirror shows.
BmpImage SmallPicture(int depth) {
    BmpImage picture;
    EXPECT_TRUE(picture.SetBitDepth(depth));
    EXPECT_TRUE(picture.SetSize(3, 2));
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) picture.PixelAt(column, row) = picture.GetColor(1 + column + 3 * row);
    }
    if (depth > 8) picture.PixelAt(2, 1) = Pixel{0, 0, 255, 0};
    return picture;
}

Bytes SavedBytes(BmpImage& picture, const TempDir& folder) {
    const std::string path = folder.File("reference.bmp");
    EXPECT_TRUE(picture.Save(path.c_str()));
    Bytes bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// One write tried under a file-size limit.
struct LimitedWrite {
    std::function<int()> attempt;     // makes the write and answers its result
    int failure;                      // the answer while the limit is below the full size
    int success;                      // the answer at the full size
    std::function<bool()> unchanged;  // the target and its folder are as they were before
    ChildSetup setup = ChildSetup::ForFileSizeLimits();
};

// Runs `write` under each file-size limit from 0 up to `fullSize`, all in one child process whose
// limit is lowered for each attempt. Answers the first limit under which the write did not behave,
// or -1 when it behaved under all of them.
std::optional<int> FirstMisbehavingLimit(const LimitedWrite& write, rlim_t fullSize) {
    return RunInChild(write.setup, [&] {
        for (rlim_t limit = 0; limit < fullSize; ++limit) {
            if (!SetFileSizeLimit(limit)) return kChildSetupFailed;
            const int result = write.attempt();
            if (!SetFileSizeLimit(RLIM_INFINITY)) return kChildSetupFailed;
            if (result != write.failure || !write.unchanged()) return static_cast<int>(limit);
        }
        if (!SetFileSizeLimit(fullSize)) return kChildSetupFailed;
        return write.attempt() == write.success ? -1 : static_cast<int>(fullSize);
    });
}

class FailedWrite : public testing::TestWithParam<int> {};

TEST_P(FailedWrite, SaveUnderEveryShorterLimitAnswersFalseAndKeepsTheTarget) {
    TempDir folder;
    BmpImage picture = SmallPicture(GetParam());
    const Bytes complete = SavedBytes(picture, folder);
    const std::string target = folder.File("target.bmp");
    const Bytes original(37, 0xA5);
    WriteFileBytes(target, original);
    const LimitedWrite save{[&] { return picture.Save(target.c_str()) ? 1 : 0; }, 0, 1,
                            [&] { return ReadFileBytes(target) == original && folder.ListEntries() == "target.bmp"; }};
    EXPECT_EQ(FirstMisbehavingLimit(save, complete.size()), -1);
    EXPECT_EQ(ReadFileBytes(target), complete);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

TEST_P(FailedWrite, FlipInPlaceUnderEveryShorterLimitAnswers333AndKeepsTheOriginal) {
    TempDir folder;
    BmpImage picture = SmallPicture(GetParam());
    const std::string path = folder.File("picture.bmp");
    ASSERT_TRUE(picture.Save(path.c_str()));
    const Bytes original = ReadFileBytes(path);
    BmpImage before;
    ASSERT_TRUE(before.Load(path.c_str()));
    const LimitedWrite flipInPlace{
        [&] { return FlipPaths(path, path, FlipVertical); }, FlipSaveFailed, FlipFinished,
        [&] { return ReadFileBytes(path) == original && folder.ListEntries() == "picture.bmp"; }};
    EXPECT_EQ(FirstMisbehavingLimit(flipInPlace, original.size()), -1);
    BmpImage flipped;
    ASSERT_TRUE(flipped.Load(path.c_str()));
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(flipped.GetPixel(column, 0), before.GetPixel(column, 1)) << column;
        EXPECT_EQ(flipped.GetPixel(column, 1), before.GetPixel(column, 0)) << column;
    }
}

// A file flipped onto itself in a folder that takes no temporary file from the caller is written in
// place: room for the whole picture is reserved first, so a file-size limit refuses it before any of
// its bytes changes, whether the old file is shorter or longer than the new one.
TEST_P(FailedWrite, InPlaceWithoutATemporaryFileUnderEveryShorterLimitKeepsTheOriginal) {
    for (const std::size_t extraBytes : {std::size_t{0}, std::size_t{200}}) {
        TempDir folder;
        BmpImage picture = SmallPicture(GetParam());
        const std::string path = folder.File("picture.bmp");
        ASSERT_TRUE(picture.Save(path.c_str()));
        Bytes original = ReadFileBytes(path);
        const std::size_t flippedBytes = original.size();
        original.resize(original.size() + extraBytes, 0x5A);  // bytes after the picture
        WriteFileBytes(path, original);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
        const LimitedWrite flipInPlace{
            [&] { return FlipPaths(path, path, FlipVertical); }, FlipSaveFailed, FlipFinished,
            [&] { return ReadFileBytes(path) == original && folder.ListEntries() == "picture.bmp"; },
            ChildSetup{true, true}};
        const std::optional<int> misbehaved = FirstMisbehavingLimit(flipInPlace, flippedBytes);
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        if (misbehaved == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
        EXPECT_EQ(misbehaved, -1) << extraBytes;
        EXPECT_EQ(ReadFileBytes(path).size(), flippedBytes) << extraBytes;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, FailedWrite, testing::Values(1, 4, 8, 16, 24, 32),
                         [](const testing::TestParamInfo<int>& testParam) {
                             return "Depth" + std::to_string(testParam.param);
                         });

}  // namespace CORVANE_TEST_FILE
