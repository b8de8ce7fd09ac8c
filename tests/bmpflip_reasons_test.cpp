// bmpflip says why a file was not flipped: the system's text for a file that cannot be opened or
// created, what the headers say in the format's words for a file that opens but is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "tool_runner.h"

using namespace testing_support;

namespace {

// Resolves a name inside the bmpsuite folder of the test data.
std::string Corpus(const std::string& name) { return TestDataPath("bmpsuite/" + name); }

// Root may read and write anything: such cases run the tool as user nobody.
std::string AsUnprivilegedUser() { return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

// Four zero bytes follow the headers as pixel data, and only the depth differs from the builder's
// defaults.
Bytes WithDepth(std::uint16_t depth) {
    BmpFields fields;
    fields.bitCount = depth;
    return BuildBmp(fields, Bytes(4, 0));
}

// Width 0 is refused, and the message gives the size as width x height.
Bytes WithWidth(std::int32_t width) {
    BmpFields fields;
    fields.width = width;
    return BuildBmp(fields, Bytes(4, 0));
}

// One run of bmpflip. `prefix` is put before the command, and the exit code is 1 when the input is
// refused and 3 when the output cannot be written, as the cases below expect.
struct ReasonCase {
    std::string name;
    std::string input;
    std::string output;
    std::string prefix;
    int exitCode;
    std::string message;  // the whole of standard error
};

void ExpectReason(const TempDir& folder, const ReasonCase& c) {
    const ToolRun run = RunTool(folder, Quote(c.input) + " " + Quote(c.output), c.prefix);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    // Standard error is compared whole, so the message must be its only line, with nothing printed
    // before or after it.
    EXPECT_EQ(run.standardError, c.message) << c.name;
}

TEST(BmpflipReasons, RefusedInputsSayWhy) {
    TempDir folder;
    const std::string out = folder.File("out.bmp");
    // Six bytes of text lack the BM signature.
    WriteFileBytes(folder.File("text.bmp"), Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    WriteFileBytes(folder.File("depth2.bmp"), WithDepth(2));
    WriteFileBytes(folder.File("width0.bmp"), WithWidth(0));
    // Twenty bytes start with BM but end well before the 54 bytes of the file and info headers.
    WriteFileBytes(folder.File("cut.bmp"),
                   Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    // A directory named like a BMP file is refused with the system's text.
    std::filesystem::create_directory(folder.File("folder.bmp"));
    const std::string cannotRead = "bmpflip: cannot read BMP file: ";
    const ReasonCase cases[] = {
        {"missing", folder.File("missing.bmp"), out, "", 1,
         cannotRead + folder.File("missing.bmp") + ": No such file or directory\n"},
        {"folder", folder.File("folder.bmp"), out, "", 1,
         cannotRead + folder.File("folder.bmp") + ": Is a directory\n"},
        {"text", folder.File("text.bmp"), out, "", 1, cannotRead + folder.File("text.bmp") + ": no BM signature\n"},
        {"cut", folder.File("cut.bmp"), out, "", 1, cannotRead + folder.File("cut.bmp") + ": headers cut short\n"},
        {"rle8", Corpus("good/pal8rle.bmp"), out, "", 1,
         cannotRead + Corpus("good/pal8rle.bmp") + ": run-length compression (RLE8)\n"},
        {"rle4", Corpus("good/pal4rle.bmp"), out, "", 1,
         cannotRead + Corpus("good/pal4rle.bmp") + ": run-length compression (RLE4)\n"},
        {"topDown", Corpus("good/pal8topdown.bmp"), out, "", 1,
         cannotRead + Corpus("good/pal8topdown.bmp") + ": top-down rows (height -64)\n"},
        {"bitFields32", Corpus("good/rgb32bf.bmp"), out, "", 1,
         cannotRead + Corpus("good/rgb32bf.bmp") + ": bit fields at 32 bits per pixel (read at 16 bits only)\n"},
        {"depth2", folder.File("depth2.bmp"), out, "", 1,
         cannotRead + folder.File("depth2.bmp") + ": depth of 2 bits per pixel (1, 4, 8, 16, 24 and 32 are read)\n"},
        {"width0", folder.File("width0.bmp"), out, "", 1,
         cannotRead + folder.File("width0.bmp") + ": a width or height below 1 (0 x 1)\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

// Each case fails on output, after the input itself could be read.
TEST(BmpflipReasons, UnwritableOutputsSayWhy) {
    TempDir folder;
    const std::string sample = Corpus("good/pal8.bmp");
    // A directory at the output path gives Is a directory and exit 3.
    std::filesystem::create_directory(folder.File("folder.bmp"));
    // A plain file used as a folder in the output path gives Not a directory.
    WriteFileBytes(folder.File("plain"), Bytes{1});
    // 40000 x 40000 at 24 bits: its mirror would take 4,800,000,054 bytes, beyond what BMP's
    // 32-bit size fields hold. The headers alone tell, so nothing else needs to be there.
    BmpFields oversized;
    // Each row takes 40000 x 3 = 120000 bytes with no padding, and 40000 rows take 4,800,000,000.
    // The 54 header bytes then bring the total above the 4,294,967,295 that a 32-bit field holds.
    oversized.width = 40000;
    oversized.height = 40000;
    WriteFileBytes(folder.File("oversized.bmp"), BuildBmp(oversized, {}));
    const std::string cannotWrite = "bmpflip: cannot write BMP file: ";
    const ReasonCase cases[] = {
        {"missingFolder", sample, folder.File("no/such/out.bmp"), "", 3,
         cannotWrite + folder.File("no/such/out.bmp") + ": No such file or directory\n"},
        {"folderInTheWay", sample, folder.File("folder.bmp"), "", 3,
         cannotWrite + folder.File("folder.bmp") + ": Is a directory\n"},
        {"fileAsFolder", sample, folder.File("plain/out.bmp"), "", 3,
         cannotWrite + folder.File("plain/out.bmp") + ": Not a directory\n"},
        {"over4GiB", folder.File("oversized.bmp"), folder.File("out.bmp"), "", 3,
         cannotWrite + folder.File("out.bmp") +
             ": the mirror would take 4800000054 bytes, and a BMP file holds at most 4 GiB\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

TEST(BmpflipReasons, FilesTheUserMayNotTouchSayPermissionDenied) {
    TempDir folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // nobody may look inside
    const std::string locked = folder.File("locked.bmp");
    const std::string readOnly = folder.File("read-only.bmp");
    const std::string sample = Corpus("good/pal8.bmp");
    std::filesystem::copy_file(sample, locked);
    std::filesystem::copy_file(sample, readOnly);
    // Mode 0 denies reading to anyone but root, so the unprivileged run fails on input with exit
    // 1, and /dev/null takes the output.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // The read-only copy is the output here, so the run reads the sample and fails with exit 3
    // when it writes.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    // The prefix is empty when the tests do not run as root, and there the permission bits apply
    // anyway.
    const ReasonCase cases[] = {
        {"unreadable", locked, "/dev/null", AsUnprivilegedUser(), 1,
         "bmpflip: cannot read BMP file: " + locked + ": Permission denied\n"},
        {"readOnly", sample, readOnly, AsUnprivilegedUser(), 3,
         "bmpflip: cannot write BMP file: " + readOnly + ": Permission denied\n"},
    };
    for (const ReasonCase& c : cases) ExpectReason(folder, c);
}

}  // namespace
