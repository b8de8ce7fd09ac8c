/*
 * Runs bmpflip on standard input, standard output, pipes and a FIFO rather than named files. Each
 * test walks a table of cases, passes each case's shell prefix to RunTool behind an export of
 * TMPDIR into a folder of its own, and checks the exit status, standard error and what was
 * written. After every case that folder must list no entries. The first test compares every output
 * with a flip made from one path to another; the second checks that each refusal or failed write
 * names the path or stream concerned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Turns bytes into a string so that EXPECT_EQ can compare two files and print both when they
// differ.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Temporary files go to a folder of the test's own, which must be empty again after every run.
std::string WithTemporaryFolder(const TempDir& temporary, const std::string& prefix = "") {
    // The prefix may start a pipeline or a background job, so TMPDIR is exported first; an
    // assignment placed before the prefix would reach only its first command.
    return "export TMPDIR=" + Quote(temporary.Path()) + "; " + prefix;
}

// Pipes and standard streams, both ways, give the very file a flip from file to file gives; so do
// /dev/stdin and a FIFO, which can be read only once although the pixel limit looks at the headers.
TEST(BmpflipPipes, StandardStreamsAndFifosGiveTheSameFileAsPaths) {
    TempDir folder;
    TempDir temporary;
    const std::string reference = folder.File("reference.bmp");
    // The reference is flipped from path to path, without pipes, so each case below is measured
    // against it.
    ASSERT_EQ(RunTool(folder, "--horizontal " + Quote(Pal8Sample()) + " " + Quote(reference)).exitCode, 0);
    const std::string fifo = folder.File("fifo");
    // A FIFO holds no data of its own: the FIFO case's background cat waits to open it until the
    // tool opens it to read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = folder.File("out.bmp");
    struct Case {
        std::string name;
        std::string prefix;
        std::string arguments;
        bool toStandardOutput;
    };
    const Case cases[] = {
        {"stdin to file", "", "- " + Quote(out) + " <" + Quote(Pal8Sample()), false},
        {"file to stdout", "", Quote(Pal8Sample()) + " -", true},
        {"stdin to stdout", "", "- - <" + Quote(Pal8Sample()), true},
        {"pipe to file", "cat " + Quote(Pal8Sample()) + " | ", "- " + Quote(out), false},
        {"/dev/stdin from a pipe", "cat " + Quote(Pal8Sample()) + " | ", "/dev/stdin " + Quote(out), false},
        {"FIFO", "cat " + Quote(Pal8Sample()) + " >" + Quote(fifo) + " & ", Quote(fifo) + " " + Quote(out), false},
    };
    for (const Case& c : cases) {
        // Removing the output first keeps an earlier case's file from passing for this one.
        std::filesystem::remove(out);
        const ToolRun run = RunTool(folder, "--horizontal " + c.arguments, WithTemporaryFolder(temporary, c.prefix));
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardError, "") << c.name;
        // The standard output cases have no output file to read.
        const std::string result = c.toStandardOutput ? run.standardOutput : AsText(ReadFileBytes(out));
        EXPECT_EQ(result, AsText(ReadFileBytes(reference))) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
}

TEST(BmpflipPipes, RefusedInputsAndUnwritableOutputsSayWhichStream) {
    TempDir folder;
    TempDir temporary;
    const std::string notBmp = folder.File("not.bmp");
    WriteFileBytes(notBmp, Bytes(100, 'x'));
    // 16385 x 16385 is 268,468,225 pixels, 32,769 over the limit of 268,435,456, which is 16384 x
    // 16384.
    BmpFields huge;  // claims 16385 x 16385 pixels, just beyond the limit given below, and holds none
    huge.width = 16385;
    huge.height = 16385;
    const std::string hugeFile = folder.File("huge.bmp");
    WriteFileBytes(hugeFile, BuildBmp(huge, Bytes(200000, 0)));
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = folder.File("out.bmp");
    const std::string tooLarge =
        "bmpflip: picture too large: 16385 x 16385 pixels exceeds the limit of 268435456 (see --max-pixels): ";
    struct Case {
        std::string prefix;
        std::string arguments;
        std::string standardOutput;  // where it goes; "" keeps it
        int exitCode;
        std::string message;
    };
    // Refused inputs exit with 1 and outputs that cannot be written with 3. Standard input is
    // named "standard input", while the FIFO is named by its path.
    const Case cases[] = {
        {"", "- " + Quote(out) + " <" + Quote(notBmp), "", 1,
         "bmpflip: cannot read BMP file: standard input: no BM signature\n"},
        {"", "- " + Quote(out) + " </dev/null", "", 1,
         "bmpflip: cannot read BMP file: standard input: headers cut short\n"},
        {"", "--max-pixels 268435456 - " + Quote(out) + " <" + Quote(hugeFile), "", 1, tooLarge + "standard input\n"},
        {"cat " + Quote(hugeFile) + " >" + Quote(fifo) + " & ",
         "--max-pixels 268435456 " + Quote(fifo) + " " + Quote(out), "", 1, tooLarge + fifo + "\n"},
        {"", Quote(Pal8Sample()) + " -", "/dev/full", 3,
         "bmpflip: cannot write BMP file: standard output: No space left on device\n"},
        {"", "- " + Quote(folder.File("no/such/folder.bmp")) + " <" + Quote(Pal8Sample()), "", 3,
         "bmpflip: cannot write BMP file: " + folder.File("no/such/folder.bmp") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out);
        const ToolRun run = RunTool(folder, c.arguments, WithTemporaryFolder(temporary, c.prefix), c.standardOutput);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.standardError, c.message) << c.arguments;
        // No case may leave even part of an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.arguments;
        EXPECT_EQ(temporary.ListEntries(), "") << c.arguments;
    }
}

}  // namespace CORVANE_TEST_FILE
