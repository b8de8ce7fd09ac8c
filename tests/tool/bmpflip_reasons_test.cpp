// bmpflip says why a file was not flipped: the system's text for a file that cannot be opened or
// created, what the headers say in the format's words for a file that opens but is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

Bytes WithDepth(std::uint16_t depth) {
    BmpFields fields;
    fields.bitCount = depth;
    return BuildBmp(fields, Bytes(4, 0));
}

Bytes WithWidth(std::int32_t width) {
    BmpFields fields;
    fields.width = width;
    return BuildBmp(fields, Bytes(4, 0));
}

struct ReasonCase {
    std::string name;
    std::string input;
    std::string output;
    std::string prefix;
    int exitCode;
    std::string message;       // the whole of standard error
    std::string options = "";  // before INPUT
};

void ExpectReason(const TempDir& folder, const ReasonCase& c) {
    const ToolRun run = RunTool(folder, c.options + " " + Quote(c.input) + " " + Quote(c.output), c.prefix);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.standardError, c.message) << c.name;
}

TEST(BmpflipReasons, RefusedInputsSayWhy) {
    TempDir folder;
    const std::string out = folder.File("out.bmp");
    WriteFileBytes(folder.File("text.bmp"), Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    WriteFileBytes(folder.File("depth2.bmp"), WithDepth(2));
    WriteFileBytes(folder.File("width0.bmp"), WithWidth(0));
    WriteFileBytes(folder.File("cut.bmp"),
                   Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    std::filesystem::create_directory(folder.File("folder.bmp"));
    const std::string cannotRead = "bmpflip: cannot read BMP file: ";
    const ReasonCase cases[] = {
        {"missing", folder.File("missing.bmp"), out, "", 1,
         cannotRead + folder.File("missing.bmp") + ": No such file or directory\n"},
        {"folder", folder.File("folder.bmp"), out, "", 1,
         cannotRead + folder.File("folder.bmp") + ": Is a directory\n"},
        {"text", folder.File("text.bmp"), out, "", 1, cannotRead + folder.File("text.bmp") + ": no BM signature\n"},
        // Its info header says it has 269,422,093 bytes.
        {"cut", folder.File("cut.bmp"), out, "", 1,
         cannotRead + folder.File("cut.bmp") + ": an info header of 269422093 bytes\n"},
        {"rle8", SuiteFile("good/pal8rle.bmp"), out, "", 1,
         cannotRead + SuiteFile("good/pal8rle.bmp") + ": run-length compression (RLE8)\n", "--resave"},
        {"rle4", SuiteFile("good/pal4rle.bmp"), out, "", 1,
         cannotRead + SuiteFile("good/pal4rle.bmp") + ": run-length compression (RLE4)\n", "--resave"},
        {"topDown", SuiteFile("good/pal8topdown.bmp"), out, "", 1,
         cannotRead + SuiteFile("good/pal8topdown.bmp") + ": top-down rows (height -64)\n", "--resave"},
        {"bitFields32", SuiteFile("good/rgb32bf.bmp"), out, "", 1,
         cannotRead + SuiteFile("good/rgb32bf.bmp") + ": bit fields at 32 bits per pixel (read at 16 bits only)\n",
         "--resave"},
        {"depth2", folder.File("depth2.bmp"), out, "", 1,
         cannotRead + folder.File("depth2.bmp") + ": depth of 2 bits per pixel (1, 4, 8, 16, 24 and 32 are read)\n",
         "--resave"},
        {"width0", folder.File("width0.bmp"), out, "", 1,
         cannotRead + folder.File("width0.bmp") + ": a width below 1 or a height of 0 (0 x 1)\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

TEST(BmpflipReasons, UnwritableOutputsSayWhy) {
    TempDir folder;
    const std::string sample = SuiteFile("good/pal8.bmp");
    std::filesystem::create_directories(folder.File("folder.bmp/pal8.bmp"));
    WriteFileBytes(folder.File("plain"), Bytes{1});
    // 40000 x 40000 at 24 bits: its mirror would take 4,800,000,054 bytes, beyond what BMP's
    // 32-bit size fields hold. The headers alone tell, so nothing else needs to be there.
    BmpFields oversized;
    oversized.width = 40000;
    oversized.height = 40000;
    WriteFileBytes(folder.File("oversized.bmp"), BuildBmp(oversized, {}));
    const std::string cannotWrite = "bmpflip: cannot write BMP file: ";
    const ReasonCase cases[] = {
        {"missingFolder", sample, folder.File("no/such/out.bmp"), "", 3,
         cannotWrite + folder.File("no/such/out.bmp") + ": No such file or directory\n"},
        // A folder as OUTPUT means FOLDER/NAME, and that is a folder too.
        {"folderInTheWay", sample, folder.File("folder.bmp"), "", 3,
         cannotWrite + folder.File("folder.bmp/pal8.bmp") + ": Is a directory\n"},
        {"fileAsFolder", sample, folder.File("plain/out.bmp"), "", 3,
         cannotWrite + folder.File("plain/out.bmp") + ": Not a directory\n"},
        // Beside them, the one the output is not to blame for: no BMP file holds such a picture.
        {"over4GiB", folder.File("oversized.bmp"), folder.File("out.bmp"), "", 1,
         "bmpflip: cannot read BMP file: " + folder.File("oversized.bmp") +
             ": the mirror would take 4800000054 bytes, and a BMP file holds at most 4 GiB\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

TEST(BmpflipReasons, FilesTheUserMayNotTouchSayPermissionDenied) {
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // nobody may look inside
    const std::string locked = folder.File("locked.bmp");
    const std::string readOnly = folder.File("read-only.bmp");
    const std::string sample = SuiteFile("good/pal8.bmp");
    std::filesystem::copy_file(sample, locked);
    std::filesystem::copy_file(sample, readOnly);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const ReasonCase cases[] = {
        {"unreadable", locked, "/dev/null", AsUnprivilegedUser(), 1,
         "bmpflip: cannot read BMP file: " + locked + ": Permission denied\n"},
        {"readOnly", sample, readOnly, AsUnprivilegedUser(), 3,
         "bmpflip: cannot write BMP file: " + readOnly + ": Permission denied\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

// A file whose info header is `infoSize` bytes long, with `body` after the 54 bytes every file
// has (a shorter header puts the body's first bytes where the 40-byte fields are read).
Bytes WithHeader(std::uint32_t infoSize, std::uint16_t depth, std::uint32_t compression, const Bytes& body) {
    BmpFields fields;
    fields.infoSize = infoSize;
    fields.bitCount = depth;
    fields.compression = compression;
    fields.offBits = 54 + static_cast<std::uint32_t>(body.size() / 2);
    return BuildBmp(fields, body);
}

// An OS/2 1.x file: 16-bit width, height, planes and depth in a 12-byte header, then 3-byte
// colour table entries and the rows; read as the 40-byte layout, palette and pixel bytes land
// where compression and depth are read.
Bytes Os2CoreFile(std::uint16_t depth, std::uint8_t filler) {
    Bytes file{'B', 'M'};
    AppendLittleEndian32(file, 0);
    AppendLittleEndian32(file, 0);
    AppendLittleEndian32(file, 26);
    AppendLittleEndian32(file, 12);
    for (const std::uint16_t field : {std::uint16_t{4}, std::uint16_t{4}, std::uint16_t{1}, depth}) {
        AppendLittleEndian16(file, field);
    }
    file.resize(file.size() + 64, filler);
    return file;
}

// Every kind of file a BMP test suite holds among its bad and questionable ones, as far as they
// can be crafted: the reason names what the file really holds. These are the refusals of the
// re-saving flip (--resave); what is no BMP file at all every flip refuses alike.
TEST(BmpflipReasons, EachKindOfRefusedFileIsNamedForWhatItHolds) {
    TempDir folder;
    struct Case {
        std::string name;
        Bytes file;
        std::string reason;
    };
    const std::string os2Core = "OS/2 1.x header of 12 bytes (headers of 40 bytes or more are read)";
    const Case cases[] = {
        {"os2 1.x, 8 bits", ReadFileBytes(SuiteFile("good/pal8os2.bmp")), os2Core},
        {"os2 1.x, 24 bits", Os2CoreFile(24, 0), os2Core},
        {"os2 1.x, 1 bit", Os2CoreFile(1, 0xFF), os2Core},
        {"header of 24 bytes", WithHeader(24, 8, 0x33333333, Bytes(64, 0x33)),
         "info header of 24 bytes (headers of 40 bytes or more are read)"},
        {"os2 2.x header of 16 bytes, its table where the 40-byte fields are read", ShortInfoHeaderFile(),
         "info header of 16 bytes (headers of 40 bytes or more are read)"},
        {"os2 2.x huffman", WithHeader(64, 1, 3, Bytes(64, 0)), "OS/2 Huffman 1D compression (compression 3)"},
        {"os2 2.x rle24", WithHeader(64, 24, 4, Bytes(64, 0)),
         "OS/2 24-bit run-length compression (RLE24) (compression 4)"},
        {"jpeg", WithHeader(124, 0, 4, Bytes(64, 0)), "embedded JPEG picture (compression 4)"},
        {"png", WithHeader(124, 0, 5, Bytes(64, 0)), "embedded PNG picture (compression 5)"},
        {"alpha bit fields", WithHeader(56, 32, 6, Bytes(64, 0)), "bit fields with alpha (compression 6)"},
        {"compression 9", WithHeader(40, 24, 9, Bytes(64, 0)), "unknown compression 9"},
        {"64 bits", WithHeader(40, 64, 0, Bytes(64, 0)),
         "depth of 64 bits per pixel (1, 4, 8, 16, 24 and 32 are read)"},
        {"bitmap array", Bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no BM signature"},
        {"empty", Bytes{}, "headers cut short"},
        {"cut in the info header", CutShort(WithHeader(40, 24, 0, Bytes(64, 0)), 40), "headers cut short"},
    };
    const std::string out = folder.File("out.bmp");
    for (const Case& c : cases) {
        WriteFileBytes(folder.File("input.bmp"), c.file);
        ExpectReason(folder, {c.name, folder.File("input.bmp"), out, "", 1,
                              "bmpflip: cannot read BMP file: " + folder.File("input.bmp") + ": " + c.reason + "\n",
                              "--resave"});
    }
}

// A file written in place (a folder that takes no temporary file from the caller) that the disk
// cannot hold is refused with the system's reason before a byte of it changes, whether the mirror
// of another file or a file cut short flipped onto itself with its rows filled in. Root mounts a
// small file system in a mount namespace of its own; the tool runs as user nobody there.
TEST(BmpflipReasons, InPlaceWritesThatDoNotFitSayWhy) {
    if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mounting a small file system needs root and a mount namespace";
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    BmpFields fields;  // 400 x 250 at 24 bits: 300,054 bytes, beyond the 256 KiB mounted below
    fields.width = 400;
    fields.height = 250;
    const Bytes big = BuildBmp(fields, Bytes(400 * 250 * 3, 0x33));
    WriteFileBytes(folder.File("big.bmp"), big);
    const Bytes small = WithDepth(24);
    WriteFileBytes(folder.File("small.bmp"), small);
    WriteFileBytes(folder.File("cut.bmp"), CutShort(big, 9000));
    std::filesystem::create_directory(folder.File("mnt"));
    struct Case {
        std::string name;
        std::string target;     // what the file written in place held before
        std::string arguments;  // after the tool, in the mounted folder
        std::string message;
    };
    const Case cases[] = {
        {"another file's mirror", "small.bmp", "../big.bmp locked/t.bmp",
         "bmpflip: cannot write BMP file: locked/t.bmp: No space left on device\n"},
        {"filled in, in place", "cut.bmp", "--fill-missing --in-place locked/t.bmp",
         "bmpflip: cannot write BMP file: locked/t.bmp: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const std::string inside = "mount -t tmpfs -o size=256k none mnt && cd mnt && mkdir locked && cp ../" +
                                   c.target + " locked/t.bmp && chown 65534 locked/t.bmp && " + AsUnprivilegedUser() +
                                   ToolCommand() + " " + c.arguments +
                                   "; s=$?; cat locked/t.bmp >../after.bmp; ls -A locked >../listing; exit $s";
        const std::string command =
            "cd " + Quote(folder.Path()) + " && unshare -m sh -c " + Quote(inside) + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 3) << c.name;
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()), c.message) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("after.bmp")), ReadFileBytes(folder.File(c.target))) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("listing")), (Bytes{'t', '.', 'b', 'm', 'p', '\n'})) << c.name;
    }
}

// A file flipped onto itself in a folder that takes no temporary file is read from a copy in
// TMPDIR. Where none can be made, the exact flip says whose fault that is, TMPDIR's (a full disk)
// or the process's (a file-size limit), and leaves the file as it was; --resave goes through the
// pixel grid instead. Root mounts a small TMPDIR in a mount namespace; the tool runs as nobody.
TEST(BmpflipReasons, InPlaceFlipsWithoutACopySayWhy) {
    if (geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mounting a small file system needs root and a mount namespace";
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    BmpFields fields;  // 100 x 100 at 24 bits: 30,054 bytes, beyond the 16 KiB TMPDIR below
    fields.width = 100;
    fields.height = 100;
    Bytes pixels(100 * 100 * 3);
    for (std::size_t index = 0; index < pixels.size(); ++index) pixels[index] = static_cast<std::uint8_t>(index % 251);
    WriteFileBytes(folder.File("in.bmp"), BuildBmp(fields, pixels));
    ASSERT_EQ(
        RunTool(folder, "--resave " + Quote(folder.File("in.bmp")) + " " + Quote(folder.File("resaved.bmp"))).exitCode,
        0);
    struct Case {
        std::string name;
        std::string limits;   // shell text before the tool, in its own subshell
        std::string options;  // before the file
        int exitCode;
        std::string message;
        std::string after;  // what the file holds afterwards
    };
    const Case cases[] = {
        {"exact, TMPDIR full", "", "", 3,
         "bmpflip: cannot write BMP file: locked/t.bmp: no copy of the file could be made in TMPDIR: No space left "
         "on device\n",
         "in.bmp"},
        {"exact, file-size limit", "trap '' XFSZ; ulimit -f 20; ", "", 3,
         "bmpflip: cannot write BMP file: locked/t.bmp: File too large\n", "in.bmp"},
        {"resave, TMPDIR full", "", "--resave ", 0, "", "resaved.bmp"},
    };
    for (const Case& c : cases) {
        const std::string inside =
            "mkdir -p tmp locked && mount -t tmpfs -o size=16k none tmp && chmod 1777 tmp && cp in.bmp locked/t.bmp && "
            "chown 65534 locked/t.bmp && (" +
            c.limits + "TMPDIR=$PWD/tmp " + AsUnprivilegedUser() + ToolCommand() + " " + c.options +
            "locked/t.bmp locked/t.bmp); s=$?; cat locked/t.bmp >after.bmp; ls -A locked tmp >listing; rm -r locked; "
            "exit $s";
        const std::string command =
            "cd " + Quote(folder.Path()) + " && unshare -m sh -c " + Quote(inside) + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.name;
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()), c.message) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("after.bmp")), ReadFileBytes(folder.File(c.after))) << c.name;
        const Bytes listing = ReadFileBytes(folder.File("listing"));
        EXPECT_EQ(std::string(listing.begin(), listing.end()), "locked:\nt.bmp\n\ntmp:\n") << c.name;
    }
}

// An output written directly (standard output, through the tool's temporary copy or straight to a
// pipe) fails as a whole once bytes went to it, also when what failed was a read of the input: the
// tool then reads the input once more, and a read that fails again is reported as the input's.
TEST(BmpflipReasons, AReadThatFailsWhileWritingDirectlyIsTheInputs) {
    if (!std::string(BMPFLIP_TOOL_LAUNCHER).empty() || std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot run the tool here";
    TempDir folder;
    BmpFields fields;  // 9 MB: read in several blocks
    fields.width = 2000;
    fields.height = 1500;
    WriteFileBytes(folder.File("big.bmp"), BuildBmp(fields, Bytes(2000 * 1500 * 3, 0x5c)));
    const std::string input = folder.File("big.bmp");
    // Every read of the input from the third on fails, at an offset or not, the input's own
    // descriptors alone.
    const std::string failingReads = std::string(kStrace) + " -qq -o /dev/null -P " + Quote(input) +
                                     " -e trace=read,pread64 -e inject=read,pread64:error=EIO:when=3+ ";
    for (const std::string& output : {Quote(folder.File("f")), std::string("- >") + Quote(folder.File("f")),
                                      std::string("- | cat >") + Quote(folder.File("f"))}) {
        std::filesystem::remove(folder.File("f"));
        const std::string command = "cd " + Quote(folder.Path()) + " && " + failingReads + ToolCommand() +
                                    " --horizontal " + Quote(input) + " 2>stderr.txt " + output;
        const int status = std::system(command.c_str());
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "bmpflip: cannot read BMP file: " + input + ": Input/output error\n")
            << output;
        if (!output.starts_with("- |")) {
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
        }
        // Nothing reaches a file: neither a new one nor standard output that is a file.
        if (output.starts_with("- >")) {
            EXPECT_EQ(ReadFileBytes(folder.File("f")), Bytes{}) << output;
        } else if (!output.starts_with("-")) {
            EXPECT_FALSE(std::filesystem::exists(folder.File("f"))) << output;
        }
    }
}

// An input that changes while it is flipped into a pipe is refused for that (exit status 1), though
// the reader took part of the picture. The reader rewrites the middle of the input once the first
// bytes arrive; the flip, two megabytes long, goes on writing only as the reader reads on.
TEST(BmpflipReasons, AnInputChangedWhileItsMirrorGoesToAPipeIsTheInputs) {
    TempDir folder;
    BmpFields fields;
    fields.width = 512;
    fields.height = 1400;
    const std::string input = folder.File("in.bmp");
    WriteFileBytes(input, BuildBmp(fields, Bytes(512 * 1400 * 3, 0x21)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the change gets a later time
    const std::string rewrite =
        "printf XXXXXXXX | dd of=" + Quote(input) + " bs=1 seek=1000000 conv=notrunc status=none";
    for (const std::string options : {"", "--resave "}) {
        const std::string command = "cd " + Quote(folder.Path()) + " && " + ToolCommand() + " " + options +
                                    Quote(input) + " - 2>stderr.txt | { head -c 1 >/dev/null; " + rewrite +
                                    "; cat >/dev/null; }; exit ${PIPESTATUS[0]}";
        const int status = std::system(("bash -c " + Quote(command)).c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << options;
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "bmpflip: cannot read BMP file: " + input + ": changed while it was read\n")
            << options;
    }
}

// The status of an input that cannot be had (fstat fails) is a failed read with the system's reason,
// not a file that is no regular file or that changed, whichever flip reads it.
TEST(BmpflipReasons, AnInputWhoseStatusFailsIsUnreadable) {
    if (!std::string(BMPFLIP_TOOL_LAUNCHER).empty() || std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot run the tool here";
    TempDir folder;
    const std::string input = folder.File("in.bmp");
    WriteFileBytes(input, BuildBmp(BmpFields{}, Bytes(4, 0x44)));
    const std::string failingStatus = std::string(kStrace) + " -qq -o /dev/null -P " + Quote(input) +
                                      " -e trace=fstat,newfstatat,statx -e inject=fstat,newfstatat,statx:error=EIO ";
    for (const std::string options : {"", "--resave "}) {
        const std::string command = "cd " + Quote(folder.Path()) + " && " + failingStatus + ToolCommand() + " " +
                                    options + Quote(input) + " out.bmp 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << options;
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(std::string(said.begin(), said.end()),
                  "bmpflip: cannot read BMP file: " + input + ": Input/output error\n")
            << options;
        EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp"))) << options;
    }
}

std::string WithoutSanitizerLines(const std::string& text) {
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        if (text.compare(start, 2, "==") != 0) kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

// Standard output a file named by its path in /dev: the name is resolved, and a readlink or
// faccessat2 that fails meanwhile is told with its own error, not as a missing file. As `-`, standard
// output is handed over as the descriptor it is and the mirror held by descriptor alone: no name is
// resolved, so such a failure cannot touch the flip.
TEST(BmpflipReasons, CallsThatFailWhileTheMirrorIsHeldSayTheirOwnError) {
    if (!std::string(BMPFLIP_TOOL_LAUNCHER).empty() || std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot run the tool here";
    TempDir folder;
    std::filesystem::create_directories(folder.File("tmp"));
    ASSERT_EQ(RunTool(folder, Quote(SuiteFile("good/pal8.bmp")) + " " + Quote(folder.File("reference.bmp"))).exitCode,
              0);
    for (const std::string call : {"readlink", "faccessat2"}) {
        const auto run = [&](const std::string& output) {
            const std::string command = "cd " + Quote(folder.Path()) + " && TMPDIR=tmp " + std::string(kStrace) +
                                        " -f -qq -o /dev/null -e trace=" + call + " -e inject=" + call + ":error=EIO " +
                                        ToolCommand() + " " + Quote(SuiteFile("good/pal8.bmp")) + " " + output +
                                        " >out.bmp 2>stderr.txt";
            const int status = std::system(command.c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        EXPECT_EQ(run("/dev/stdout"), 3) << call;
        // A sanitizer's runtime reads the program's own name by readlink too, and warns when it fails.
        const Bytes said = ReadFileBytes(folder.File("stderr.txt"));
        EXPECT_EQ(WithoutSanitizerLines(std::string(said.begin(), said.end())),
                  "bmpflip: cannot write BMP file: /dev/stdout: Input/output error\n")
            << call;
        EXPECT_EQ(std::filesystem::file_size(folder.File("out.bmp")), 0u) << call;
        EXPECT_EQ(folder.ListEntries(), "out.bmp reference.bmp stderr.txt tmp") << call;

        EXPECT_EQ(run("-"), 0) << call;
        EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), ReadFileBytes(folder.File("reference.bmp"))) << call;
        EXPECT_EQ(folder.ListEntries(), "out.bmp reference.bmp stderr.txt tmp") << call;
    }
}

// 1,334 bytes of RLE8, 2^31-1 pixels wide, 64 rows of one pixel then end of line: mirrored left to
// right, each row would start with 33.7 MB of skips, 2.1 GB in all. Refused at once, as --info says.
TEST(BmpflipReasons, ARunLengthFileWhoseMirrorWouldTakeGigabytesIsRefusedAtOnce) {
    TempDir folder;
    BmpFields fields;
    fields.width = 2147483647;
    fields.height = 64;
    fields.bitCount = 8;
    fields.compression = 1;
    fields.offBits = 54 + 256 * 4;
    Bytes body(256 * 4, 0);
    for (int row = 0; row < 64; ++row) body.insert(body.end(), {1, 7, 0, static_cast<std::uint8_t>(row < 63 ? 0 : 1)});
    const std::string input = folder.File("wide.bmp");
    WriteFileBytes(input, BuildBmp(fields, body));
    const std::string reason =
        "picture too large: 2147483647 x 64 pixels exceeds the limit of 268435456 (see --max-pixels)";

    const ToolRun run = RunTool(folder, "--horizontal " + Quote(input) + " " + Quote(folder.File("out.bmp")));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "bmpflip: " + reason + ": " + input + "\n");
    EXPECT_EQ(folder.ListEntries(), "wide.bmp");
    const ToolRun info = RunTool(folder, "--info " + Quote(input));
    EXPECT_TRUE(info.standardOutput.ends_with("\nverdict: refused: " + reason + "\n")) << info.standardOutput;
}

// The bad files of the corpus as the re-saving flip (--resave) takes them: each refused one says
// why; each accepted one flips (a file cut short only with --fill-missing, and a warning).
TEST(BmpflipReasons, TheBadFilesOfTheCorpusSayWhatIsWrong) {
    TempDir folder;
    struct Case {
        std::string name;
        std::string options;
        int exitCode;
        std::string said;  // after "bmpflip: cannot read BMP file: FILE: " (or write, OUTPUT), or the warning
    };
    const Case cases[] = {
        {"badbitcount.bmp", "", 1, "depth of 30000 bits per pixel (1, 4, 8, 16, 24 and 32 are read)"},
        {"badrle.bmp", "", 1, "run-length compression (RLE8)"},
        {"badrle4.bmp", "", 1, "run-length compression (RLE4)"},
        {"rletopdown.bmp", "", 1, "run-length compression (RLE8)"},
        {"badwidth.bmp", "", 1, "a width or height below 1 (-127 x 64)"},
        {"reallybig.bmp", "--max-pixels 0", 1,
         "the mirror would take 18000000000054 bytes, and a BMP file holds at most 4 GiB"},
        {"shortfile.bmp", "", 1, "cut short: 51 of 64 rows missing (--fill-missing flips it)"},
        {"shortfile.bmp", "--fill-missing", 0, "cut short: 51 of 64 rows missing, filled in (--fill-missing)"},
        {"badheadersize.bmp", "", 0, ""},
        {"badplanes.bmp", "", 0, ""},
        {"rgb16-880.bmp", "", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string input = SuiteFile("bad/" + c.name);
        const ToolRun run =
            RunTool(folder, "--resave " + c.options + " " + Quote(input) + " " + Quote(folder.File("out.bmp")));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        const std::string expected =
            c.said.empty()    ? ""
            : c.exitCode == 0 ? "bmpflip: warning: " + input + ": " + c.said + "\n"
            : c.exitCode == 3 ? "bmpflip: cannot write BMP file: " + folder.File("out.bmp") + ": " + c.said + "\n"
                              : "bmpflip: cannot read BMP file: " + input + ": " + c.said + "\n";
        EXPECT_EQ(run.standardError, expected) << c.name;
    }
}

}  // namespace CORVANE_TEST_FILE
