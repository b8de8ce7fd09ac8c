/*
 * Checks what BmpImage::Save writes: the header fields and file sizes at each bit depth, the pixel
 * bytes with their row order and padding, how resolution and alpha are written, and that failed
 * saves leave both the image and any existing file unchanged. Tests save into a TempDir and then
 * compare the raw bytes, or reload the file with Load. On POSIX they also check that a replaced
 * target keeps its permission bits, that links and device files are written through, and, in
 * forked children, how Save behaves under a file-size limit and without root.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
// POSIX only: permission bits, symbolic links, device files and file-size limits in a forked child.
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#endif

#include "bmp_builder.h"
#include "bmp_image.h"
#include "load_helpers.h"
#include "temp_dir.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace {

// One bit depth and size, with the file size, pixel offset and pixel-data size that the headers
// must declare for it.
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
    // Compression 3 (bit fields) is expected only at 16 bits.
    EXPECT_EQ(LittleEndian32At(bytes, 30), c.depth == 16 ? 3u : 0u);
    EXPECT_EQ(LittleEndian32At(bytes, 34), c.sizeImage);
    // The colours-used and important-colours fields are written as 0.
    EXPECT_EQ(LittleEndian32At(bytes, 46), 0u);
    EXPECT_EQ(LittleEndian32At(bytes, 50), 0u);
}

// Offset 54 is the 14-byte file header plus the 40-byte info header, raised by any colour table or
// masks, and each row pads to 4 bytes. At 4 bits, 3 x 2, the 16 entries x 4 bytes give an offset
// of 118, and each row's 2 bytes pad to 4, giving 8 pixel bytes and 126 in all. At 16 bits, 3 x 2,
// 54 + 12 mask bytes give 66, and 6-byte rows pad to 8, giving 82.
INSTANTIATE_TEST_SUITE_P(Depths, WrittenSizes,
                         testing::Values(WrittenSizeCase{24, 1, 1, 58, 54, 4}, WrittenSizeCase{1, 1, 1, 66, 62, 4},
                                         WrittenSizeCase{8, 1, 1, 1082, 1078, 4}, WrittenSizeCase{8, 5, 1, 1086, 1078, 8},
                                         WrittenSizeCase{16, 3, 2, 82, 66, 16}, WrittenSizeCase{4, 3, 2, 126, 118, 8},
                                         WrittenSizeCase{1, 33, 2, 78, 62, 16}, WrittenSizeCase{32, 3, 2, 78, 54, 24},
                                         WrittenSizeCase{24, 3, 2, 78, 54, 24}));

// A new image is a single 24-bit pixel: 54 header bytes, then blue, green and red and one zero
// byte of padding, while alpha 40 is dropped.
TEST(BmpWriter, OnePixelTrueColourFileHoldsTheColourThenZeroPadding) {
    TempDir folder;
    BmpImage image;
    image.PixelAt(0, 0) = Pixel{10, 20, 30, 40};
    const Bytes bytes = SaveToBytes(image, folder);
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), (Bytes{10, 20, 30, 0}));
}

// Row 1 is written first, because BMP rows run from the bottom up.
TEST(BmpWriter, RowsAreWrittenBottomUpWithZeroPadding) {
    TempDir folder;
    BmpImage image;
    ASSERT_TRUE(image.SetSize(1, 2));
    image.PixelAt(0, 0) = Pixel{1, 2, 3, 0};
    image.PixelAt(0, 1) = Pixel{4, 5, 6, 0};
    const Bytes bytes = SaveToBytes(image, folder);
    EXPECT_EQ(Bytes(bytes.begin() + 54, bytes.end()), (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
}

// Offsets 38 and 42 hold the horizontal and vertical resolution of the info header.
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
    // A 24-bit file has no alpha byte, so the reloaded alpha is 0, while 32 bits keep 200.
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
    // A null path, an empty path, a missing folder and a directory each fail, and none of them
    // leaves a file in the folder.
    EXPECT_FALSE(image.Save(nullptr));
    EXPECT_FALSE(image.Save(""));
    EXPECT_FALSE(image.Save(folder.File("no/such/folder.bmp").c_str()));
    EXPECT_FALSE(image.Save(folder.Path().c_str()));  // a directory
    EXPECT_EQ(image.GetPixel(0, 0), (Pixel{1, 2, 3, 4}));
    EXPECT_EQ(folder.ListEntries(), "");
}

#if !defined(_WIN32)
// POSIX only: permission bits, symbolic links, device files and file-size limits in a forked child.
TEST(BmpWriter, ReplacingATargetKeepsItsPermissionBitsAndLeavesNoTemporaryFile) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    BmpImage image;
    ASSERT_TRUE(image.Save(target.c_str()));
    // Only the permission bits are compared, with the file-type bits of st_mode masked out.
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(target).size(), 58u);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

TEST(BmpWriter, ASymbolicLinkTargetReplacesTheFileItNames) {
    TempDir folder;
    const std::string real = folder.File("real.bmp");
    const std::string link = folder.File("link.bmp");
    WriteFileBytes(real, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    BmpImage image;
    ASSERT_TRUE(image.Save(link.c_str()));
    struct stat status {};
    // lstat looks at the link itself, so this shows the link was kept rather than replaced by a
    // regular file.
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(ReadFileBytes(real).size(), 58u);
}

TEST(BmpWriter, ANonRegularTargetIsWrittenDirectly) {
    BmpImage image;
    EXPECT_TRUE(image.Save("/dev/null"));
}

// Saves in a child process whose files may not grow beyond `limit` bytes; answers the child's
// verdict: 1 when Save answered true, 0 when false, -1 when the child did not answer.
int SaveUnderFileSizeLimit(BmpImage& image, const std::string& path, rlim_t limit) {
    // RunInChild gives no value when the child does not answer, and value_or turns that into -1.
    return RunInChild(ChildSetup::ForFileSizeLimits(), [&] {
               if (!SetFileSizeLimit(limit)) return kChildSetupFailed;
               return image.Save(path.c_str()) ? 1 : 0;
           }).value_or(-1);
}

TEST(BmpWriter, AWriteThatFailsPartWayLeavesTheExistingTargetUntouched) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const Bytes original(100, 0x5A);
    WriteFileBytes(target, original);
    BmpImage image;
    ASSERT_TRUE(image.SetSize(40, 40));  // 4854 bytes at 24 bits
    // The full file is 54 + 40 rows x 120 bytes = 4854. Each of these limits stops the write short
    // of that, at 54 just after the headers, and must leave the old 100 bytes and no temporary
    // file.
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

TEST(BmpWriter, ATargetTheCallerMayNotWriteIsLeftAlone) {
    TempDir folder;
    // The folder is opened to everyone so that the only obstacle is the target's own 0444 mode.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);  // the folder itself is writable
    const std::string target = folder.File("read-only.bmp");
    const Bytes original{'k', 'e', 'e', 'p'};
    WriteFileBytes(target, original);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    BmpImage image;
    EXPECT_EQ(SaveAsOrdinaryUser(image, target), 0);
    EXPECT_EQ(ReadFileBytes(target), original);
    EXPECT_EQ(folder.ListEntries(), "read-only.bmp");
}
#endif  // !defined(_WIN32)

}  // namespace
