// How bmpflip treats the user's files and words: --no-clobber keeps outputs, a folder as OUTPUT
// takes the input's name, directions that contradict each other are refused, -v names the files
// written and -q keeps warnings back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// The sample mirrored top-to-bottom, as the tool writes it into a file of its own.
Bytes FlippedSample(const TempDir& folder) {
    const std::string path = folder.File("reference.bmp");
    EXPECT_EQ(RunTool(folder, Quote(Pal8Sample()) + " " + Quote(path)).exitCode, 0);
    return ReadFileBytes(path);
}

const Bytes kOldBytes{'o', 'l', 'd'};

TEST(BmpflipManners, NoClobberKeepsWhatExistsAndWritesTheRest) {
    TempDir folder;
    const Bytes flipped = FlippedSample(folder);
    const std::string out = folder.File("out");
    std::filesystem::create_directory(out);
    std::filesystem::copy_file(Pal8Sample(), folder.File("a.bmp"));
    std::filesystem::copy_file(Pal8Sample(), folder.File("b.bmp"));
    WriteFileBytes(out + "/a.bmp", kOldBytes);
    std::filesystem::create_symlink(folder.File("nowhere.bmp"), out + "/dangling.bmp");
    struct Case {
        std::string arguments;
        std::string keptPath;  // kept with its old bytes
        std::string message;
    };
    const Case cases[] = {
        {"-n " + Quote(folder.File("a.bmp")) + " " + Quote(out + "/a.bmp"), out + "/a.bmp",
         "bmpflip: " + out + "/a.bmp exists, kept (--no-clobber)\n"},
        {"--no-clobber -q " + Quote(folder.File("a.bmp")) + " " + Quote(out + "/a.bmp"), out + "/a.bmp", ""},
        {"-n " + Quote(folder.File("a.bmp")) + " " + Quote(out), out + "/a.bmp",
         "bmpflip: " + out + "/a.bmp exists, kept (--no-clobber)\n"},
        {"-n -j 1 --output-dir " + Quote(out) + " " + Quote(folder.File("a.bmp")) + " " + Quote(folder.File("b.bmp")),
         out + "/a.bmp", "bmpflip: " + out + "/a.bmp exists, kept (--no-clobber)\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(out + "/b.bmp");
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments;
        EXPECT_EQ(run.standardError, c.message) << c.arguments;
        EXPECT_EQ(ReadFileBytes(c.keptPath), kOldBytes) << c.arguments;
    }
    EXPECT_EQ(ReadFileBytes(out + "/b.bmp"), flipped);  // the batch wrote what was not there
    const ToolRun dangling = RunTool(folder, "-n " + Quote(Pal8Sample()) + " " + Quote(out + "/dangling.bmp"));
    EXPECT_EQ(dangling.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere.bmp"))) << "written through a dangling link";
    const ToolRun refused = RunTool(folder, "-n --in-place " + Quote(folder.File("a.bmp")));
    EXPECT_EQ(refused.exitCode, 2);
}

// A file made at OUTPUT while the flip runs is kept as well. The picture comes through a FIFO, which
// the tool opens only once it found no OUTPUT; the writer takes the output's name before it sends
// the picture.
TEST(BmpflipManners, NoClobberKeepsAFileMadeWhileTheFlipRuns) {
    TempDir folder;
    const std::string fifo = folder.File("fifo");
    const std::string out = folder.File("out.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string options : {"-n", "-n --resave"}) {
        std::filesystem::remove(out);
        const std::string writer =
            "{ exec 3>" + Quote(fifo) + "; printf old >" + Quote(out) + "; cat " + Quote(Pal8Sample()) + " >&3; } & ";
        const ToolRun run = RunTool(folder, options + " " + Quote(fifo) + " " + Quote(out), writer);
        EXPECT_EQ(run.exitCode, 0) << options;
        EXPECT_EQ(run.standardError, "bmpflip: " + out + " exists, kept (--no-clobber)\n") << options;
        EXPECT_EQ(ReadFileBytes(out), kOldBytes) << options;
        EXPECT_EQ(folder.ListEntries(), "fifo out.bmp") << options;
    }
}

// As cp does: OUTPUT that names a folder is FOLDER/NAME; the input itself is never its own output so.
TEST(BmpflipManners, AFolderAsOutputTakesTheInputsName) {
    TempDir folder;
    const Bytes flipped = FlippedSample(folder);
    std::filesystem::create_directory(folder.File("out"));
    std::filesystem::copy_file(Pal8Sample(), folder.File("a.bmp"));
    for (const std::string& output : {folder.File("out"), folder.File("out") + "/"}) {
        std::filesystem::remove(folder.File("out/a.bmp"));
        const ToolRun run = RunTool(folder, Quote(folder.File("a.bmp")) + " " + Quote(output));
        EXPECT_EQ(run.exitCode, 0) << output << run.standardError;
        EXPECT_EQ(ReadFileBytes(folder.File("out/a.bmp")), flipped) << output;
    }
    const ToolRun own = RunTool(folder, Quote(folder.File("a.bmp")) + " " + Quote(folder.Path()));
    EXPECT_EQ(own.exitCode, 3);
    EXPECT_EQ(own.standardError,
              "bmpflip: input already in the output folder, not replaced: " + folder.File("a.bmp") + "\n");
    EXPECT_EQ(ReadFileBytes(folder.File("a.bmp")), ReadFileBytes(Pal8Sample()));
    const ToolRun stream = RunTool(folder, "- " + Quote(folder.File("out")) + " <" + Quote(Pal8Sample()));
    EXPECT_EQ(stream.exitCode, 3) << "standard input has no name to take";
}

TEST(BmpflipManners, DirectionsThatContradictEachOtherAreRefused) {
    TempDir folder;
    struct Case {
        std::string options;
        std::string complaint;  // empty: accepted
    };
    const Case cases[] = {
        {"--vertical --horizontal", "bmpflip: --vertical and --horizontal conflict: give one direction\n"},
        {"--horizontal --direction 1", "bmpflip: --horizontal and --direction 1 conflict: give one direction\n"},
        {"--direction=0 --vertical", "bmpflip: --direction 0 and --vertical conflict: give one direction\n"},
        {"--direction 0 --direction 7", "bmpflip: --direction 0 and --direction 7 conflict: give one direction\n"},
        {"--both --vertical", "bmpflip: --both and --vertical conflict: give one direction\n"},
        {"--horizontal --horizontal", ""},
        {"--direction 1 --direction 1", ""},
    };
    for (const Case& c : cases) {
        const ToolRun run =
            RunTool(folder, c.options + " " + Quote(Pal8Sample()) + " " + Quote(folder.File("out.bmp")));
        EXPECT_EQ(run.exitCode, c.complaint.empty() ? 0 : 2) << c.options;
        EXPECT_TRUE(run.standardError.starts_with(c.complaint)) << c.options << ": " << run.standardError;
    }
}

// --both turns the picture half a turn in one pass: the bytes of --vertical followed by
// --horizontal, exactly and with --resave, for rows of whole bytes, packed pixels, alpha bit fields
// and run-length rows.
TEST(BmpflipManners, BothWritesWhatVerticalThenHorizontalWrite) {
    TempDir folder;
    for (const char* name : {"pal4.bmp", "rgb24.bmp", "rgb32bf.bmp", "pal8rle.bmp", "pal4rle.bmp"}) {
        for (const std::string resave : {"", "--resave "}) {
            const std::string input = Quote(TestDataPath(std::string("bmpsuite/good/") + name));
            const ToolRun both = RunTool(folder, resave + "--both " + input + " " + Quote(folder.File("both.bmp")));
            const ToolRun vertical =
                RunTool(folder, resave + "--vertical " + input + " " + Quote(folder.File("vertical.bmp")));
            EXPECT_EQ(both.exitCode, vertical.exitCode) << name << " " << resave << both.standardError;
            if (both.exitCode != 0) continue;  // --resave refuses run-length rows and 32-bit bit fields
            const ToolRun then = RunTool(folder, resave + "--horizontal " + Quote(folder.File("vertical.bmp")) + " " +
                                                     Quote(folder.File("then.bmp")));
            ASSERT_EQ(then.exitCode, 0) << name << " " << resave << then.standardError;
            EXPECT_TRUE(ReadFileBytes(folder.File("both.bmp")) == ReadFileBytes(folder.File("then.bmp")))
                << name << " " << resave;
            EXPECT_FALSE(ReadFileBytes(folder.File("both.bmp")) == ReadFileBytes(folder.File("vertical.bmp"))) << name;
        }
    }
}

TEST(BmpflipManners, VerboseNamesEachFileWrittenAndQuietKeepsWarningsBack) {
    TempDir folder;
    std::filesystem::create_directory(folder.File("out"));
    Bytes cut = ReadFileBytes(Pal8Sample());
    cut.resize(1078 + 10 * 128);
    WriteFileBytes(folder.File("cut.bmp"), cut);
    WriteFileBytes(folder.File("text.bmp"), Bytes(80, 'x'));
    const std::string files =
        Quote(Pal8Sample()) + " " + Quote(folder.File("text.bmp")) + " " + Quote(folder.File("cut.bmp"));
    const std::string notRead = "bmpflip: cannot read BMP file: " + folder.File("text.bmp") + ": no BM signature\n";
    const std::string cutWarning = "bmpflip: warning: " + folder.File("cut.bmp") +
                                   ": cut short: 54 of 64 rows missing, filled in (--fill-missing)\n";
    struct Case {
        std::string options;
        std::string messages;
    };
    const Case cases[] = {
        {"-v", "bmpflip: written: " + folder.File("out/pal8.bmp") + "\n" + notRead + cutWarning +
                   "bmpflip: written: " + folder.File("out/cut.bmp") + "\n"},
        {"-q", notRead},
        {"-qv", "bmpflip: written: " + folder.File("out/pal8.bmp") + "\n" + notRead +
                    "bmpflip: written: " + folder.File("out/cut.bmp") + "\n"},
        {"-q -j 100000", notRead},  // no note that -j was lowered
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(
            folder, "-j 1 " + c.options + " --fill-missing --output-dir " + Quote(folder.File("out")) + " " + files);
        EXPECT_EQ(run.exitCode, 1) << c.options;
        EXPECT_EQ(run.standardError, c.messages) << c.options;
    }
}

}  // namespace CORVANE_TEST_FILE
