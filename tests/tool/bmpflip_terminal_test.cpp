// bmpflip on a terminal and at the end of a pipe: no picture bytes on a terminal, a progress line
// that fits it, and a quiet end when the reader of its output goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "terminal_runner.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// The pieces a terminal shows on one row: the text between carriage returns and line ends.
std::vector<std::string> ShownPieces(const std::string& transcript) {
    std::vector<std::string> pieces(1);
    for (const char c : transcript) {
        if (c == '\r' || c == '\n') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

TEST(BmpflipTerminal, APictureIsNotWrittenToATerminal) {
    TempDir folder;
    const std::string refusal = "bmpflip: standard output is a terminal";
    struct Case {
        std::string arguments;
        int exitCode;
        bool refused;
    };
    const Case cases[] = {
        {Quote(Pal8Sample()) + " -", 2, true},
        {"--horizontal - - <" + Quote(Pal8Sample()), 2, true},
        {Quote(Pal8Sample()) + " - >" + Quote(folder.File("out.bmp")), 0, false},
        {Quote(Pal8Sample()) + " " + Quote(folder.File("out.bmp")), 0, false},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunToolInTerminal(folder, c.arguments, 80);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.standardOutput.find(refusal) != std::string::npos, c.refused) << run.standardOutput;
        EXPECT_EQ(run.standardOutput.find("BM"), std::string::npos) << c.arguments;  // no picture bytes
    }
}

// However narrow the terminal, no redraw of the progress line reaches its last column (where it
// would wrap onto a new line), and the line is gone at the end.
TEST(BmpflipTerminal, TheProgressLineFitsANarrowTerminalAndIsClearedAtTheEnd) {
    TempDir folder;
    const std::string in = folder.File("in");
    std::filesystem::create_directory(in);
    std::string files;
    for (int index = 0; index < 30; ++index) {
        std::string file = in;
        file.append("/picture-").append(std::to_string(index)).append(".bmp");
        std::filesystem::copy_file(Pal8Sample(), file);
        files.append(" ").append(Quote(file));
    }
    for (const unsigned short columns : {12, 40, 200}) {
        const ToolRun run = RunToolInTerminal(folder, "-j 1 --in-place" + files, columns);
        EXPECT_EQ(run.exitCode, 0) << columns;
        EXPECT_NE(run.standardOutput.find("\rbmpflip: "), std::string::npos) << columns;
        EXPECT_EQ(run.standardOutput.find('\n'), std::string::npos) << columns;
        for (const std::string& piece : ShownPieces(run.standardOutput)) {
            EXPECT_LT(piece.size(), columns) << columns << ": '" << piece << "'";
        }
        EXPECT_EQ(ShownPieces(run.standardOutput).back(), "") << columns;
        const std::vector<std::string> pieces = ShownPieces(run.standardOutput);
        EXPECT_EQ(pieces[pieces.size() - 2].find_first_not_of(' '), std::string::npos) << "not cleared";
    }
    const ToolRun wide = RunToolInTerminal(folder, "-j 1 --in-place" + files, 200);
    EXPECT_NE(wide.standardOutput.find(" of 30 files, "), std::string::npos) << wide.standardOutput;
}

// A message about one file never lands inside the progress line.
TEST(BmpflipTerminal, MessagesStartOnARowOfTheirOwn) {
    TempDir folder;
    const std::string in = folder.File("in");
    std::filesystem::create_directory(in);
    std::filesystem::copy_file(Pal8Sample(), in + "/a.bmp");
    WriteFileBytes(in + "/text.bmp", Bytes(80, 'x'));
    const ToolRun run =
        RunToolInTerminal(folder, "--in-place " + Quote(in + "/a.bmp") + " " + Quote(in + "/text.bmp"), 40);
    EXPECT_EQ(run.exitCode, 1);
    const std::string message = "bmpflip: cannot read BMP file: " + in + "/text.bmp: no BM signature";
    const std::size_t at = run.standardOutput.find(message);
    ASSERT_NE(at, std::string::npos) << run.standardOutput;
    const std::string before = run.standardOutput.substr(0, at);
    EXPECT_TRUE(before.empty() || before.back() == '\r') << run.standardOutput;
    const std::vector<std::string> pieces = ShownPieces(before);
    EXPECT_EQ(pieces[pieces.size() > 1 ? pieces.size() - 2 : 0].find_first_not_of(' '), std::string::npos)
        << "the progress line was not cleared first: " << run.standardOutput;
}

// A batch ended by a signal clears its progress line, says how many files it wrote, and dies of the
// signal. The moment is fixed: the third FILE is a FIFO that bmpflip opens and then waits on, with
// the first two written; the shell sends the signal once bmpflip has the FIFO open.
TEST(BmpflipTerminal, ASignalledBatchClearsItsProgressLineAndSaysWhatItWrote) {
    const std::string script =
        "set -m\n"  // the batch runs in the background, and job control keeps SIGINT from being ignored there
        "\"$@\" &\n"
        "pid=$!\n"
        "exec 3>fifo.bmp\n"
        "kill -$SIGNAL $pid\n"
        "wait $pid\n"
        "echo \"status $?\"\n";
    struct Case {
        const char* signal;
        int status;
    };
    for (const Case& c : {Case{"INT", 130}, Case{"TERM", 143}, Case{"HUP", 129}}) {
        TempDir folder;
        WriteFileBytes(folder.File("run.sh"), Bytes(script.begin(), script.end()));
        ASSERT_EQ(mkfifo(folder.File("fifo.bmp").c_str(), 0600), 0);
        std::filesystem::create_directory(folder.File("out"));
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            std::filesystem::copy_file(Pal8Sample(), folder.File(name));
        const ToolRun run = RunToolInTerminal(folder, "-j 1 --output-dir out a.bmp b.bmp fifo.bmp c.bmp", 80,
                                              "SIGNAL=" + std::string(c.signal) + " bash run.sh ");
        const std::string summary = "bmpflip: stopped by SIG" + std::string(c.signal) + ": 2 of 4 files written";
        const std::size_t at = run.standardOutput.find(summary);
        ASSERT_NE(at, std::string::npos) << run.standardOutput;
        EXPECT_NE(run.standardOutput.find("status " + std::to_string(c.status)), std::string::npos)
            << run.standardOutput;
        const std::vector<std::string> before = ShownPieces(run.standardOutput.substr(0, at));
        ASSERT_GE(before.size(), 2u) << run.standardOutput;
        EXPECT_NE(before[before.size() - 3].find(" of 4 files"), std::string::npos) << "no progress line drawn";
        EXPECT_EQ(before[before.size() - 2].find_first_not_of(' '), std::string::npos) << run.standardOutput;
        EXPECT_EQ(before.back(), "") << run.standardOutput;
        EXPECT_EQ(ReadFileBytes(folder.File("out/a.bmp")).size(), ReadFileBytes(Pal8Sample()).size());
        EXPECT_TRUE(std::filesystem::exists(folder.File("out/b.bmp")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("out/c.bmp")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("out/fifo.bmp")));
    }
}

// As filters do, bmpflip ends by SIGPIPE when its reader leaves early: no message, status 141 in
// the shell, and no temporary file left behind.
TEST(BmpflipTerminal, AClosedPipeEndsTheFlipQuietly) {
    TempDir folder;
    TempDir temporary;
    BmpFields fields;
    fields.width = 700;
    fields.height = 700;
    const std::string large = folder.File("large.bmp");
    WriteFileBytes(large, BuildBmp(fields, Bytes(700u * 2100u, 0x5A)));  // 1.4 MiB: more than a pipe holds
    const std::string status = folder.File("status.txt");
    const std::string errors = folder.File("errors.txt");
    const ToolRun run =
        RunTool(folder, Quote(large) + " - 2>" + Quote(errors) + "; echo $? >" + Quote(status) + "; } | head -c10",
                "export TMPDIR=" + Quote(temporary.Path()) + "; { ");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput.size(), 10u);
    EXPECT_TRUE(run.standardOutput.starts_with("BM"));
    const Bytes statusText = ReadFileBytes(status);
    EXPECT_EQ(std::string(statusText.begin(), statusText.end()), "141\n");
    EXPECT_EQ(ReadFileBytes(errors), Bytes{});
    EXPECT_EQ(temporary.ListEntries(), "");
}

}  // namespace CORVANE_TEST_FILE
