// bmpflip on a terminal and at the end of a pipe: no picture bytes on a terminal, a progress line
// that fits it, and a quiet end when the reader of its output goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "terminal_runner.h"
#include "tool_runner.h"

using namespace testing_support;

namespace {

std::string Sample() { return TestDataPath("bmpsuite/good/pal8.bmp"); }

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
        {Quote(Sample()) + " -", 2, true},
        {"--horizontal - - <" + Quote(Sample()), 2, true},
        {Quote(Sample()) + " - >" + Quote(folder.File("out.bmp")), 0, false},
        {Quote(Sample()) + " " + Quote(folder.File("out.bmp")), 0, false},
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
        std::filesystem::copy_file(Sample(), file);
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
    std::filesystem::copy_file(Sample(), in + "/a.bmp");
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

}  // namespace
