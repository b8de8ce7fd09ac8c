/*
 * Runs bmpflip as a command through RunTool, each test in its own TempDir, and checks its exit
 * code, the exact text of standard error or output, and which files exist afterwards. The codes
 * these tests pin down are 0 for success, 1 for unreadable or refused input, 2 for bad arguments
 * together with a usage line, and 3 for a failed write. Flip results are checked by loading the
 * output with corvane::BmpImage and comparing single pixels against the source. Some cases build
 * oversized headers with BuildBmp, change folder permissions, or pass a shell prefix to RunTool.
 * The prefix can set TMPDIR, limit file size or switch the user, so that the tool must take a
 * particular route.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Rgb24Sample is 127 x 64, so with no direction option, output row 0 must match source row 63 at
// the same column.
TEST(BmpflipTool, WritesTheVerticalMirrorByDefault) {
    TempDir folder;
    const ToolRun run = RunTool(folder, Quote(Rgb24Sample()) + " " + Quote(folder.File("out.bmp")));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    corvane::BmpImage original, flipped;
    ASSERT_TRUE(original.Load(Rgb24Sample().c_str()));
    ASSERT_TRUE(flipped.Load(folder.File("out.bmp").c_str()));
    EXPECT_EQ(flipped.GetPixel(3, 0), original.GetPixel(3, original.Height() - 1));
}

TEST(BmpflipTool, DirectionOptionsReachTheLibrary) {
    TempDir folder;
    corvane::BmpImage original;
    ASSERT_TRUE(original.Load(Rgb24Sample().c_str()));
    struct Case {
        const char* option;
        int sourceColumn;  // where pixel (0, 5) of the output comes from
        int sourceRow;
    };
    const int lastColumn = original.Width() - 1;
    // With the 127 x 64 sample, mirroredRow is 64 - 1 - 5 = 58 and lastColumn is 126. "--direction
    // 1" must act like --horizontal. "--direction 7" and "--direction -1" still exit 0, but they
    // leave pixel (0, 5) where it was.
    const int mirroredRow = original.Height() - 1 - 5;
    for (const Case& c :
         {Case{"--vertical", 0, mirroredRow}, Case{"--horizontal", lastColumn, 5}, Case{"--direction 1", lastColumn, 5},
          Case{"--direction 7", 0, 5}, Case{"--direction -1", 0, 5}}) {
        // Every case writes the same o.bmp, and each load checks only the output of the run just
        // made.
        const ToolRun run =
            RunTool(folder, std::string(c.option) + " " + Quote(Rgb24Sample()) + " " + Quote(folder.File("o.bmp")));
        ASSERT_EQ(run.exitCode, 0) << c.option << run.standardError;
        corvane::BmpImage flipped;
        ASSERT_TRUE(flipped.Load(folder.File("o.bmp").c_str()));
        EXPECT_EQ(flipped.GetPixel(0, 5), original.GetPixel(c.sourceColumn, c.sourceRow)) << c.option;
    }
}

TEST(BmpflipTool, UnreadableInputExitsWith1) {
    TempDir folder;
    const std::string missing = folder.File("missing.bmp");
    const ToolRun run = RunTool(folder, Quote(missing) + " " + Quote(folder.File("out.bmp")));
    EXPECT_EQ(run.exitCode, 1);
    // The reason after the path is the system's error text for the failed open.
    EXPECT_EQ(run.standardError, "bmpflip: cannot read BMP file: " + missing + ": No such file or directory\n");
    // A failed read must not create the output file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp")));
}

TEST(BmpflipTool, UnwritableOutputExitsWith3) {
    TempDir folder;
    // The missing parent folders make the write fail, which is reported with exit 3 rather than 1.
    const std::string output = folder.File("no/such/dir/out.bmp");
    const ToolRun run = RunTool(folder, Quote(Rgb24Sample()) + " " + Quote(output));
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.standardError, "bmpflip: cannot write BMP file: " + output + ": No such file or directory\n");
}

TEST(BmpflipTool, AWriteCutShortExitsWith3AndKeepsTheTarget) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes(10, 'x'));
    // `ulimit -f 4` caps the size of files the tool may write, so writing the picture is cut
    // short. Ignoring SIGXFSZ turns that into a failing write the tool can report, rather than a
    // kill by the signal.
    const ToolRun run = RunTool(folder, Quote(Rgb24Sample()) + " " + Quote(target), "trap '' XFSZ; ulimit -f 4; ");
    EXPECT_EQ(run.exitCode, 3) << run.standardError;
    // The 10 bytes of the old target survive the failed write unchanged.
    EXPECT_EQ(ReadFileBytes(target), Bytes(10, 'x'));
}

TEST(BmpflipTool, PicturesBeyondThePixelLimitAreRefusedWithExit1AndSaySo) {
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // nobody may look inside
    // Claims 16385 x 16385 pixels at 1 bit, just beyond 2^28, and holds none of them.
    BmpFields huge;
    // The product is 16385 x 16385 = 268,468,225 pixels, which is 32,769 above the 268,435,456
    // limit named in the messages below.
    huge.width = 16385;
    huge.height = 16385;
    huge.bitCount = 1;
    huge.offBits = 62;
    // The whole file ends at offBits, 62 bytes, so every one of the 16385 rows is missing.
    const Bytes hugeBytes = BuildBmp(huge, Bytes{0, 0, 0, 0, 255, 255, 255, 0});
    const std::string hugeFile = folder.File("huge.bmp");
    WriteFileBytes(hugeFile, hugeBytes);
    // The same size with every row there.
    const std::string completeFile = folder.File("complete-huge.bmp");
    WriteFileBytes(completeFile, hugeBytes);
    // Each 1-bit row of 16385 pixels needs 2049 bytes, padded to 2052, a multiple of 4. The
    // complete file is therefore 62 + 2052 * 16385 = 33,622,082 bytes.
    std::filesystem::resize_file(completeFile, 62 + 2052u * 16385u);
    // Flipped onto itself where no temporary file can be made beside it, nor a copy of it in the
    // temporary folder, a picture is held in memory whole: there the default limit holds. A folder
    // the caller may not write, and a shared sticky folder with someone else's file in it, both
    // refuse a temporary file.
    const std::string lockedFolder = folder.File("locked");
    const std::string stickyFolder = folder.File("sticky");
    for (const std::string& shared : {lockedFolder, stickyFolder}) {
        std::filesystem::create_directory(shared);
        std::filesystem::copy_file(hugeFile, shared + "/huge.bmp");
        // Mode 0666 lets the other user rewrite the file itself even where it may not create a
        // file beside it.
        ASSERT_EQ(chmod((shared + "/huge.bmp").c_str(), 0666), 0);
    }
    // Mode 0555 takes write permission off the folder, so only a privileged caller could add a
    // temporary file there.
    ASSERT_EQ(chmod(lockedFolder.c_str(), 0555), 0);
    // A link elsewhere leads to the same file: the folder that counts is the file's own.
    const std::string link = folder.File("link.bmp");
    // The link sits in the writable test folder, but its target is in the locked one.
    std::filesystem::create_symlink(lockedFolder + "/huge.bmp", link);
    // Mode 01777 makes the folder world-writable and sticky, while huge.bmp inside it stays owned
    // by the test's own user.
    ASSERT_EQ(chmod(stickyFolder.c_str(), 01777), 0);
    const std::string output = folder.File("out.bmp");
    const std::string tooLarge = "bmpflip: picture too large: ";
    // TMPDIR names a folder that does not exist, so no copy can be made there either. The tool
    // runs under the prefix returned by AsUnprivilegedUser.
    const std::string withoutTemporaryFolder = "TMPDIR=" + folder.File("no-such-folder") + " " + AsUnprivilegedUser();
    struct Case {
        std::string name;
        std::string prefix;
        std::string arguments;
        int exitCode;
        std::string message;  // the whole of standard error
    };
    // Since 127 * 64 = 8128, "--max-pixels 8127" refuses the sample and 8128 accepts it, so a
    // picture exactly at the limit passes. "--max-pixels 0" does not refuse it. With a missing
    // input and "--max-pixels 1", the open error is reported, not the limit. The complete huge
    // file passes by default, and is refused only when 268435456 is given explicitly.
    std::vector<Case> cases = {
        // 62 bytes whose headers claim a mirror of 33 MB: refused, since nothing but the headers
        // would decide how large the mirror becomes.
        {"cut short, default", "", Quote(hugeFile) + " " + Quote(output), 1,
         "bmpflip: cannot read BMP file: " + hugeFile +
             ": cut short: 16385 of 16385 rows missing (--fill-missing flips it)\n"},
        // Asked for, into another file a picture cut short is flipped a block of rows at a time too.
        {"cut short, --fill-missing", "", "--fill-missing " + Quote(hugeFile) + " " + Quote(output), 0,
         "bmpflip: warning: " + hugeFile + ": cut short: 16385 of 16385 rows missing, filled in (--fill-missing)\n"},
        {"complete, default", "", Quote(completeFile) + " " + Quote(output), 0, ""},
        // The exact flip reads a file flipped onto itself from a copy: with none to be had, it fails.
        {"in place, locked folder, no temporary folder", withoutTemporaryFolder,
         "--fill-missing --in-place " + Quote(lockedFolder + "/huge.bmp"), 3,
         "bmpflip: cannot write BMP file: " + lockedFolder +
             "/huge.bmp: no copy of the file could be made in TMPDIR: No such file or directory\n"},
        // The re-saving flip holds such a picture whole, up to the pixel limit.
        {"in place, locked folder", withoutTemporaryFolder,
         "--resave --fill-missing --in-place " + Quote(lockedFolder + "/huge.bmp"), 1,
         tooLarge + "16385 x 16385 pixels exceeds the limit of 268435456 (see --max-pixels): " + lockedFolder +
             "/huge.bmp\n"},
        {"onto itself through a link, locked folder", withoutTemporaryFolder,
         "--resave --fill-missing " + Quote(link) + " " + Quote(link), 1,
         tooLarge + "16385 x 16385 pixels exceeds the limit of 268435456 (see --max-pixels): " + link + "\n"},
        {"--max-pixels 268435456", "", "--max-pixels 268435456 " + Quote(completeFile) + " " + Quote(output), 1,
         tooLarge + "16385 x 16385 pixels exceeds the limit of 268435456 (see --max-pixels): " + completeFile + "\n"},
        {"--max-pixels 8127", "", "--max-pixels 8127 " + Quote(Rgb24Sample()) + " " + Quote(output), 1,
         tooLarge + "127 x 64 pixels exceeds the limit of 8127 (see --max-pixels): " + Rgb24Sample() + "\n"},
        {"--max-pixels 8128", "", "--max-pixels 8128 " + Quote(Rgb24Sample()) + " " + Quote(output), 0, ""},
        {"--max-pixels 0", "", "--max-pixels 0 " + Quote(Rgb24Sample()) + " " + Quote(output), 0, ""},
        {"--max-pixels 1, missing", "", "--max-pixels 1 " + Quote(folder.File("missing.bmp")) + " " + Quote(output), 1,
         "bmpflip: cannot read BMP file: " + folder.File("missing.bmp") + ": No such file or directory\n"},
    };
    // The folder's owner may replace any file in it: only a caller who owns neither is refused.
    if (geteuid() == 0) {
        // This case is added only when the test runs with effective uid 0.
        cases.push_back(
            {"onto itself, sticky folder", withoutTemporaryFolder,
             "--resave --fill-missing " + Quote(stickyFolder + "/huge.bmp") + " " + Quote(stickyFolder + "/huge.bmp"),
             1,
             tooLarge + "16385 x 16385 pixels exceeds the limit of 268435456 (see --max-pixels): " + stickyFolder +
                 "/huge.bmp\n"});
    }
    for (const Case& c : cases) {
        // Removing the output first makes the existence check below reflect this case alone.
        std::filesystem::remove(output);
        const ToolRun run = RunTool(folder, c.arguments, c.prefix);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.standardError, c.message) << c.name;
        // Where the last argument is the output path, that file must exist exactly when the run
        // exited 0.
        if (c.arguments.ends_with(Quote(output))) {
            EXPECT_EQ(std::filesystem::exists(output), c.exitCode == 0) << c.name;
        }
    }
    // None of the runs, refused or failed, may have changed the originals in the shared folders.
    for (const std::string& shared : {lockedFolder, stickyFolder}) {
        EXPECT_EQ(ReadFileBytes(shared + "/huge.bmp"), hugeBytes) << shared;
    }
}

// Where a copy can be made in the temporary folder, the same picture flipped onto itself in a
// folder that takes no temporary file is flipped from that copy, a block of rows at a time: the
// limit for pictures held whole does not apply.
TEST(BmpflipTool, APictureFlippedOntoItselfInALockedFolderIsFlippedFromACopy) {
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // nobody may look inside
    BmpFields huge;
    huge.width = 16385;
    huge.height = 16385;
    huge.bitCount = 1;
    huge.offBits = 62;
    const std::string lockedFolder = folder.File("locked");
    const std::string hugeFile = lockedFolder + "/huge.bmp";
    std::filesystem::create_directory(lockedFolder);
    WriteFileBytes(hugeFile, BuildBmp(huge, Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    ASSERT_EQ(chmod(hugeFile.c_str(), 0666), 0);
    ASSERT_EQ(chmod(lockedFolder.c_str(), 0555), 0);
    // TMPDIR is left alone here, so a copy can be made in the temporary folder even though the
    // locked folder refuses a file beside the picture.
    const ToolRun run = RunTool(folder, "--fill-missing --in-place " + Quote(hugeFile), AsUnprivilegedUser());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "bmpflip: warning: " + hugeFile +
                                     ": cut short: 16385 of 16385 rows missing, filled in (--fill-missing)\n");
    // The file now has the size of the complete picture, 33,622,082 bytes, because all 16385
    // missing rows were filled in.
    EXPECT_EQ(std::filesystem::file_size(hugeFile), 62u + 2052u * 16385u);
    // Write permission comes back, without which nothing in the folder could be removed
    // afterwards.
    ASSERT_EQ(chmod(lockedFolder.c_str(), 0755), 0);
}

TEST(BmpflipTool, BadArgumentsExitWith2AndAUsageLine) {
    TempDir folder;
    // The list covers missing or extra operands, an unknown option, options lacking a value, and
    // non-numeric or out-of-range numbers. It also covers an empty file name, an equals sign on an
    // option, conflicting modes, "-" with --in-place or --output-dir, and a zero or negative job
    // count.
    for (const char* arguments : {"",
                                  "only-one.bmp",
                                  "a.bmp b.bmp c.bmp",
                                  "--sideways a.bmp b.bmp",
                                  "--direction",
                                  "--direction x a.bmp b.bmp",
                                  "--direction 99999999999 a.bmp b.bmp",
                                  "--info",
                                  "--json a.bmp b.bmp",
                                  "--info a.bmp '' b.bmp",
                                  "--max-pixels",
                                  "--max-pixels -1 a.bmp b.bmp",
                                  "--max-pixels 1e6 a.bmp b.bmp",
                                  "--max-pixels 18446744073709551616 a.bmp b.bmp",
                                  "--in-place",
                                  "--output-dir",
                                  "--output-dir .",
                                  "--output-dir= a.bmp",
                                  "--output-dir no-such-folder a.bmp",
                                  "--in-place --output-dir . a.bmp",
                                  "--info a.bmp --in-place",
                                  "--in-place -",
                                  "--output-dir . -",
                                  "-j",
                                  "-j 0 --in-place a.bmp",
                                  "-jx --in-place a.bmp",
                                  "--jobs -2 --in-place a.bmp",
                                  "--jobs=4"}) {
        // The folder holds no a.bmp or b.bmp, so exit 2 shows that each of these is rejected
        // before any file is opened; an open would give exit 1.
        const ToolRun run = RunTool(folder, arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.standardError.find("usage: bmpflip"), std::string::npos) << arguments;
    }
}

TEST(BmpflipTool, HelpAndVersionLongAndShort) {
    TempDir folder;
    for (const char* option : {"--help", "-h"}) {
        const ToolRun help = RunTool(folder, option);
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_NE(help.standardOutput.find("--horizontal"), std::string::npos) << option;
        EXPECT_NE(help.standardOutput.find("--info FILE"), std::string::npos) << option;
    }
    // Said for the user of the tool: nothing of the library's calls or numbers, and every line fits
    // a terminal of 80 columns.
    const ToolRun help = RunTool(folder, "--help");
    // Each of these words must be absent from the help text.
    for (const char* insiderWord : {"BMPFlip", "library", "pass direction"}) {
        EXPECT_EQ(help.standardOutput.find(insiderWord), std::string::npos) << insiderWord;
    }
    std::size_t lineStart = 0;
    // The loop steps from one newline to the next, so text after the last newline is not measured.
    for (std::size_t end = help.standardOutput.find('\n'); end != std::string::npos;
         lineStart = end + 1, end = help.standardOutput.find('\n', lineStart)) {
        // The limit of 79 characters per line leaves the 80th column unused.
        EXPECT_LT(end - lineStart, 80u) << help.standardOutput.substr(lineStart, end - lineStart);
    }
    for (const char* option : {"--version", "-V"}) {
        const ToolRun version = RunTool(folder, option);
        EXPECT_EQ(version.exitCode, 0) << option;
        EXPECT_EQ(version.standardOutput, "bmpflip 1.0.0.1\n") << option;
    }
}

TEST(BmpflipTool, InfoPrintsEveryHeaderFieldInDecimalThenTheLayout) {
    TempDir folder;
    const ToolRun run = RunTool(folder, "--info " + Quote(TestDataPath("bmpsuite/good/pal8v5.bmp")));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    // The expected values fit together. bfOffBits 1146 is the colour table offset 138 (14 + 124)
    // plus 252 * 4 table bytes. Row bytes are 128, which is 127 padded to a multiple of 4, and 128
    // * 64 = 8192 pixel bytes. bfSize is 1146 + 8192 = 9338. 2835 pixels per metre rounds to 72
    // dpi.
    EXPECT_EQ(run.standardOutput,
              "bfType: 19778\n"
              "bfSize: 9338\n"
              "bfReserved1: 0\n"
              "bfReserved2: 0\n"
              "bfOffBits: 1146\n"
              "biSize: 124\n"
              "biWidth: 127\n"
              "biHeight: 64\n"
              "biPlanes: 1\n"
              "biBitCount: 8\n"
              "biCompression: 0 (BI_RGB)\n"
              "biSizeImage: 8192\n"
              "biXPelsPerMeter: 2835\n"
              "biYPelsPerMeter: 2835\n"
              "biClrUsed: 252\n"
              "biClrImportant: 0\n"
              "header: 124 bytes, Windows version 5\n"
              "width: 127\n"
              "height: 64 (rows stored bottom-up)\n"
              "resolution: 2835 x 2835 pixels per metre (72 x 72 dpi)\n"
              "bits per pixel: 8\n"
              "compression: none (0)\n"
              "masks: none used; the header stores red 0x00000000, green 0x00000000, blue 0x00000000, alpha "
              "0x00000000\n"
              "colour table: 252 entries of 4 bytes at offset 138\n"
              "colours used: 252\n"
              "row bytes: 128\n"
              "pixel array: 8192 bytes at offset 1146\n"
              "missing rows: 0\n"
              "colour profile: none\n"
              "flip: yes\n"
              "--resave: yes\n"
              "verdict: flips\n");
}

// A BMP file the library refuses still has its headers shown; only what is not a BMP file at all is
// refused (a file that starts with two zero bytes opens, yet has no signature).
TEST(BmpflipTool, InfoShowsTheHeadersOfAnyBmpFileWithoutChecking) {
    TempDir folder;
    struct Case {
        std::string path;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {TestDataPath("bmpsuite/good/rgb16-565.bmp"), {"biBitCount: 16\n", "biCompression: 3 (BI_BITFIELDS)\n"}},
        {TestDataPath("bmpsuite/bad/badbitcount.bmp"), {"bfType: 19778\n", "biBitCount: 30000\n"}},
        {TestDataPath("bmpsuite/good/pal8rle.bmp"), {"biCompression: 1 (BI_RLE8)\n"}},
    };
    // These files only need to open with exit 0 and show the listed header lines. Whether the
    // library would flip them is not checked.
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, "--info " + Quote(c.path));
        EXPECT_EQ(run.exitCode, 0) << c.path << run.standardError;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.standardOutput.find(line), std::string::npos) << c.path << " lacks " << line;
        }
    }
    const std::string zeroStart = folder.File("zero-start.bin");
    // The file is three bytes, and the first two are zero.
    WriteFileBytes(zeroStart, Bytes{0, 0, 0xFF});
    const ToolRun run = RunTool(folder, "--info " + Quote(zeroStart));
    // A file with no signature gets exit 1, prints nothing on standard output, and reports "no BM
    // signature" on standard error.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "bmpflip: cannot read BMP file: " + zeroStart + ": no BM signature\n");
}

TEST(BmpflipTool, InfoOnAFileThatCannotBeOpenedExitsWith1) {
    TempDir folder;
    std::filesystem::create_directory(folder.File("folder"));
    for (const auto& [path, reason] : {std::pair{folder.File("missing.bmp"), "No such file or directory"},
                                       std::pair{folder.File("folder"), "Is a directory"}}) {
        const ToolRun run = RunTool(folder, "--info " + Quote(path));
        EXPECT_EQ(run.exitCode, 1) << path;
        EXPECT_EQ(run.standardOutput, "") << path;
        // A file that cannot be opened gets "cannot open file", unlike the "cannot read BMP file"
        // used for bad contents. A folder given as the file yields "Is a directory".
        EXPECT_EQ(run.standardError, "bmpflip: cannot open file: " + path + ": " + reason + "\n");
    }
}

}  // namespace CORVANE_TEST_FILE
