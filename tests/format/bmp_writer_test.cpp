#include <gtest/gtest.h>

#if !defined(_WIN32)
// POSIX only: permission bits, symbolic and hard links, pipes, and file-size limits or another user
// in a forked child.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <utility>
#include <vector>

#include "child_process.h"
#endif

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

struct WrittenSizeCase {
    int depth, width, height;
    std::uint32_t fileSize, offBits, sizeImage;
};

class WrittenSizes : public testing::TestWithParam<WrittenSizeCase> {};

TEST_P(WrittenSizes, HeadersDeclareTheSizesOfTheFileWritten) {
    const WrittenSizeCase& c = GetParam();
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(c.depth));
    ASSERT_TRUE(image.SetSize(c.width, c.height));
    const Bytes bytes = SaveToBytes(image, folder);
    ASSERT_EQ(bytes.size(), c.fileSize);
    EXPECT_EQ(LittleEndian16At(bytes, 0), 0x4D42);
    EXPECT_EQ(LittleEndian32At(bytes, 2), c.fileSize);
    EXPECT_EQ(LittleEndian32At(bytes, 6), 0u);  // both reserved fields
    EXPECT_EQ(LittleEndian32At(bytes, 10), c.offBits);
    EXPECT_EQ(LittleEndian32At(bytes, 14), 40u);
    EXPECT_EQ(LittleEndian32At(bytes, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(LittleEndian32At(bytes, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(LittleEndian16At(bytes, 26), 1);
    EXPECT_EQ(LittleEndian16At(bytes, 28), c.depth);
    EXPECT_EQ(LittleEndian32At(bytes, 30), c.depth == 16 ? 3u : 0u);
    EXPECT_EQ(LittleEndian32At(bytes, 34), c.sizeImage);
    EXPECT_EQ(LittleEndian32At(bytes, 46), 0u);
    EXPECT_EQ(LittleEndian32At(bytes, 50), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, WrittenSizes,
                         testing::Values(WrittenSizeCase{24, 1, 1, 58, 54, 4}, WrittenSizeCase{1, 1, 1, 66, 62, 4},
                                         WrittenSizeCase{8, 1, 1, 1082, 1078, 4},
                                         WrittenSizeCase{8, 5, 1, 1086, 1078, 8}, WrittenSizeCase{16, 3, 2, 82, 66, 16},
                                         WrittenSizeCase{4, 3, 2, 126, 118, 8}, WrittenSizeCase{1, 33, 2, 78, 62, 16},
                                         WrittenSizeCase{32, 3, 2, 78, 54, 24}, WrittenSizeCase{24, 3, 2, 78, 54, 24}));

TEST(BmpWriter, OnePixelTrueColourFileHoldsTheColourThenZeroPadding) {
    TempDir folder;
    BmpImage image;
    image.PixelAt(0, 0) = Pixel{10, 20, 30, 40};
    const Bytes bytes = SaveToBytes(image, folder);
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), (Bytes{10, 20, 30, 0}));
}

TEST(BmpWriter, RowsAreWrittenBottomUpWithZeroPadding) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetSize(1, 2));
    image.PixelAt(0, 0) = Pixel{1, 2, 3, 0};
    image.PixelAt(0, 1) = Pixel{4, 5, 6, 0};
    const Bytes bytes = SaveToBytes(image, folder);
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(BmpWriter, ResolutionZeroIsWrittenAs3780AndNegativeUnchanged) {
    TempDir folder;
    BmpFields fields;
    fields.xPelsPerMeter = 0;
    fields.yPelsPerMeter = -7;
    BmpImage image;
    ASSERT_TRUE(LoadBytes(image, folder, BuildBmp(fields, {0, 0, 0, 0})));
    const Bytes bytes = SaveToBytes(image, folder);
    EXPECT_EQ(LittleEndian32At(bytes, 38), 3780u);
    EXPECT_EQ(static_cast<std::int32_t>(LittleEndian32At(bytes, 42)), -7);
    EXPECT_EQ(image.XPelsPerMeter(), 0);  // saving does not change the image
}

TEST(BmpWriter, ThirtyTwoBitsKeepAlphaAndTwentyFourBitsDropIt) {
    TempDir folder;
    for (int depth : {24, 32}) {
        BmpImage image;
        ASSERT_TRUE(image.SetBitDepth(depth));
        ASSERT_TRUE(image.SetSize(2, 1));
        image.PixelAt(0, 0) = Pixel{1, 2, 3, 200};
        const std::string path = folder.File("alpha.bmp");
        ASSERT_TRUE(image.Save(path.c_str()));
        BmpImage loaded;
        ASSERT_TRUE(loaded.Load(path.c_str()));
        EXPECT_EQ(loaded.GetPixel(0, 0), (Pixel{1, 2, 3, static_cast<std::uint8_t>(depth == 32 ? 200 : 0)})) << depth;
    }
}

TEST(BmpWriter, UnwritablePathsAnswerFalseAndLeaveTheImage) {
    TempDir folder;
    BmpImage image;
    image.PixelAt(0, 0) = Pixel{1, 2, 3, 4};
    EXPECT_FALSE(image.Save(nullptr));
    EXPECT_FALSE(image.Save(""));
    EXPECT_FALSE(image.Save(folder.File("no/such/folder.bmp").c_str()));
    EXPECT_FALSE(image.Save(folder.Path().c_str()));  // a directory
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(folder.ListEntries(), "");
}

#if !defined(_WIN32)
// POSIX only: permission bits, symbolic and hard links, pipes, and file-size limits or another user
// in a forked child.
TEST(BmpWriter, ReplacingATargetKeepsItsPermissionBitsAndLeavesNoTemporaryFile) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    BmpImage image;
    ASSERT_TRUE(image.Save(target.c_str()));
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(target).size(), 58u);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

// The image every case below saves: 58 bytes at 24 bits.
BmpImage OnePixelPicture() {
    BmpImage image;
    image.PixelAt(0, 0) = Pixel{10, 20, 30, 0};
    return image;
}

Bytes OnePixelPictureBytes() {
    TempDir folder;
    BmpImage image = OnePixelPicture();
    return SaveToBytes(image, folder);
}

struct LinkCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link name, what it holds
    bool absolute;                                           // the first link holds a path from the root
    const char* written;                                     // the file Save writes; null: Save refuses
    const char* entries;                                     // the folder afterwards
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class SymbolicLinkTarget : public testing::TestWithParam<LinkCase> {};

// Writing through a link writes the file it names, also one that does not exist yet, and the link
// stays; a loop of links names no file.
TEST_P(SymbolicLinkTarget, SaveWritesTheFileTheLinkNamesAndKeepsTheLink) {
    const LinkCase& c = GetParam();
    TempDir folder;
    WriteFileBytes(folder.File("real.bmp"), Bytes{'o', 'l', 'd'});
    for (const auto& [name, destination] : c.links) {
        const std::string held = c.absolute ? folder.File(destination) : destination;
        ASSERT_EQ(symlink(held.c_str(), folder.File(name).c_str()), 0) << name;
    }
    BmpImage image = OnePixelPicture();
    EXPECT_EQ(image.Save(folder.File("link.bmp").c_str()), c.written != nullptr);
    struct stat status {};
    ASSERT_EQ(lstat(folder.File("link.bmp").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    if (c.written != nullptr) {
        EXPECT_EQ(ReadFileBytes(folder.File(c.written)), OnePixelPictureBytes());
    }
    EXPECT_EQ(folder.ListEntries(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolicLinkTarget,
    testing::Values(
        LinkCase{"ToAnExistingFile", {{"link.bmp", "real.bmp"}}, true, "real.bmp", "link.bmp real.bmp"},
        LinkCase{"ToAFileNotYetThere", {{"link.bmp", "made.bmp"}}, false, "made.bmp", "link.bmp made.bmp real.bmp"},
        LinkCase{"ThroughAnotherLink",
                 {{"link.bmp", "middle.bmp"}, {"middle.bmp", "made.bmp"}},
                 false,
                 "made.bmp",
                 "link.bmp made.bmp middle.bmp real.bmp"},
        LinkCase{"InALoop", {{"link.bmp", "link.bmp"}}, false, nullptr, "link.bmp real.bmp"}),
    [](const testing::TestParamInfo<LinkCase>& testParam) { return std::string(testParam.param.name); });

// The replacement is a new file: the target's other names keep the old contents.
TEST(BmpWriter, ATargetWithSeveralHardLinksIsReplacedUnderTheNameWrittenOnly) {
    TempDir folder;
    const Bytes original{'o', 'l', 'd'};
    WriteFileBytes(folder.File("target.bmp"), original);
    ASSERT_EQ(link(folder.File("target.bmp").c_str(), folder.File("other.bmp").c_str()), 0);
    BmpImage image = OnePixelPicture();
    EXPECT_TRUE(image.Save(folder.File("target.bmp").c_str()));
    EXPECT_EQ(ReadFileBytes(folder.File("target.bmp")), OnePixelPictureBytes());
    EXPECT_EQ(ReadFileBytes(folder.File("other.bmp")), original);
    EXPECT_EQ(folder.ListEntries(), "other.bmp target.bmp");
}

// A pipe is written, not replaced. Its reading end is opened first without waiting, so that Save
// finds a reader, and the picture fits the pipe's buffer.
TEST(BmpWriter, AFifoTargetStaysAFifoAndItsReaderGetsThePicture) {
    TempDir folder;
    const std::string pipe = folder.File("pipe.bmp");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    BmpImage image = OnePixelPicture();
    EXPECT_TRUE(image.Save(pipe.c_str()));
    Bytes received(100);
    const ssize_t count = read(reader, received.data(), received.size());
    close(reader);
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ(received, OnePixelPictureBytes());
    struct stat status {};
    ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(folder.ListEntries(), "pipe.bmp");
}

// /dev/fd/N of a pipe is a link the system resolves itself but that names no path ("pipe:[N]"):
// the write goes to the pipe, as a plain write would.
TEST(BmpWriter, APipeNamedThroughDevFdGetsThePicture) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    BmpImage image = OnePixelPicture();
    EXPECT_TRUE(image.Save(("/dev/fd/" + std::to_string(ends[1])).c_str()));
    close(ends[1]);
    Bytes received(100);
    const ssize_t count = read(ends[0], received.data(), received.size());
    close(ends[0]);
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    EXPECT_EQ(received, OnePixelPictureBytes());
}

// Saves in a child process whose files may not grow beyond `limit` bytes; answers the child's
// verdict: 1 when Save answered true, 0 when false, -1 when the child did not answer.
int SaveUnderFileSizeLimit(BmpImage& image, const std::string& path, rlim_t limit) {
    return RunInChild(ChildSetup::ForFileSizeLimits(),
                      [&] {
                          if (!SetFileSizeLimit(limit)) return kChildSetupFailed;
                          return image.Save(path.c_str()) ? 1 : 0;
                      })
        .value_or(-1);
}

TEST(BmpWriter, AWriteThatFailsPartWayLeavesTheExistingTargetUntouched) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const Bytes original(100, 0x5A);
    WriteFileBytes(target, original);
    BmpImage image;
    ASSERT_TRUE(image.SetSize(40, 40));  // 4854 bytes at 24 bits
    for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{54}, rlim_t{1000}, rlim_t{4853}}) {
        EXPECT_EQ(SaveUnderFileSizeLimit(image, target, limit), 0) << limit;
        EXPECT_EQ(ReadFileBytes(target), original) << limit;
        EXPECT_EQ(folder.ListEntries(), "target.bmp") << limit;
    }
    EXPECT_EQ(SaveUnderFileSizeLimit(image, target, 4854), 1);
    EXPECT_EQ(ReadFileBytes(target).size(), 4854u);
}

// Saves in a child process that runs as an ordinary user (nobody) when the test runs as root, so
// that file permissions apply; answers 1 when Save answered true, 0 when false.
int SaveAsOrdinaryUser(BmpImage& image, const std::string& path) {
    return RunInChild(ChildSetup::WithoutPrivileges(), [&] { return image.Save(path.c_str()) ? 1 : 0; }).value_or(-1);
}

struct GuardedTargetCase {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool ownedByAnotherUser;  // by neither the caller nor the folder's owner
    bool saved;
};

void PrintTo(const GuardedTargetCase& c, std::ostream* out) { *out << c.name; }

class GuardedTarget : public testing::TestWithParam<GuardedTargetCase> {};

// A file the caller may write is written, even where its folder lets the caller neither add a file
// nor rename one over it; there it is written in place, so it keeps its owner and mode. A file the
// caller may not write is left alone.
TEST_P(GuardedTarget, SaveWritesWhatTheCallerMayWriteAndKeepsTheFileItself) {
    constexpr uid_t kAnotherUser = 4242;
    const GuardedTargetCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const Bytes original{'o', 'l', 'd'};
    WriteFileBytes(target, original);
    ASSERT_EQ(chmod(target.c_str(), c.fileMode), 0);
    if (c.ownedByAnotherUser && (geteuid() != 0 || chown(target.c_str(), kAnotherUser, kAnotherUser) != 0)) {
        GTEST_SKIP() << "giving the file to another user needs root";
    }
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
    BmpImage image = OnePixelPicture();
    const int saved = SaveAsOrdinaryUser(image, target);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    if (saved == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(saved, c.saved ? 1 : 0);
    EXPECT_EQ(ReadFileBytes(target), c.saved ? OnePixelPictureBytes() : original);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedTarget,
    testing::Values(GuardedTargetCase{"ReadOnlyFileInAnOpenFolder", 0777, 0444, false, false},
                    GuardedTargetCase{"WritableFileInAFolderWithoutWritePermission", 0555, 0666, false, true},
                    GuardedTargetCase{"ReadOnlyFileInAFolderWithoutWritePermission", 0555, 0444, false, false},
                    GuardedTargetCase{"OthersWritableFileInAStickyFolder", 01777, 0666, true, true}),
    [](const testing::TestParamInfo<GuardedTargetCase>& testParam) { return std::string(testParam.param.name); });
#endif  // !defined(_WIN32)

}  // namespace CORVANE_TEST_FILE
