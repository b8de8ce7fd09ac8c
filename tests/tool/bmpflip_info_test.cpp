// bmpflip --info over several files: one block (or one JSON object) for each, each with the verdict
// of a flip, and a file that cannot be read reported in its place while the others are shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// The blocks of a listing, split at the empty lines between them.
std::vector<std::string> Blocks(const std::string& listing) {
    // Each block keeps the first of the two line ends that close it and drops the second, so
    // "a\nb\n\nc\n" gives "a\nb\n" and then "c\n". A listing with no empty line comes back as one
    // block, and an empty listing as one empty block.
    std::vector<std::string> blocks;
    std::size_t start = 0;
    // The next search starts past both line ends of the previous gap, so a block never begins with
    // the blank line that ended the one before it.
    for (std::size_t gap = listing.find("\n\n"); gap != std::string::npos; gap = listing.find("\n\n", start)) {
        blocks.push_back(listing.substr(start, gap + 1 - start));
        start = gap + 2;
    }
    blocks.push_back(listing.substr(start));
    return blocks;
}

// Returns the whole line that begins with `start`, without its line end, or "" when no such line
// exists; an expectation against "" then fails and shows the missing line.
std::string LineStartingWith(const std::string& block, const std::string& start) {
    // Searching for "\n" + start matches only at the beginning of a line, but it never matches the
    // block's first line, which has no line end before it.
    const std::size_t at = block.find("\n" + start);
    if (at == std::string::npos) return "";
    // When the line is the last one and has no line end, find gives npos and substr takes the rest
    // of the block.
    return block.substr(at + 1, block.find('\n', at + 1) - at - 1);
}

// pal8.bmp (127 x 64, rows of 128 bytes from offset 1078) cut after its 10th row.
void WriteCutShort(const std::string& path) {
    Bytes file = ReadFileBytes(SuiteFile("good/pal8.bmp"));
    // 1078 + 10 * 128 = 2358 bytes: the headers and colour table plus ten whole rows, which leaves
    // 54 of the 64 rows missing.
    file.resize(1078 + 10 * 128);
    WriteFileBytes(path, file);
}

// pal8rle.bmp with its run-length stream broken off 1000 bytes before its end.
void WriteRunLengthCutShort(const std::string& path) {
    Bytes file = ReadFileBytes(SuiteFile("good/pal8rle.bmp"));
    // The headers stay whole; only the end of the run-length stream is lost, so the missing rows
    // can be found only by decoding the stream.
    file.resize(file.size() - 1000);
    WriteFileBytes(path, file);
}

TEST(BmpflipInfo, EachFileHasItsBlockAndVerdictAndAFailureDoesNotStopTheOthers) {
    TempDir folder;
    const std::string cut = folder.File("cut.bmp");
    WriteCutShort(cut);
    const std::string text = folder.File("text.bmp");
    // Eighty 'x' bytes do not start with BM, so the file is opened but cannot be read as BMP.
    WriteFileBytes(text, Bytes(80, 'x'));
    const std::string missing = folder.File("missing.bmp");
    // The three failing files lie between two good ones, so the listing must carry on after each
    // failure and keep command-line order.
    const std::string files = Quote(SuiteFile("good/pal8rle.bmp")) + " " + Quote(missing) + " " + Quote(cut) + " " +
                              Quote(text) + " " + Quote(SuiteFile("good/pal8.bmp"));
    const ToolRun run = RunTool(folder, "--info " + files);
    // One unreadable file is enough to end with status 1, even though every other file is shown.
    EXPECT_EQ(run.exitCode, 1);
    // The cut file is not named here: --info reports its refusal as a verdict on standard output,
    // not as an error.
    EXPECT_EQ(run.standardError, "bmpflip: cannot open file: " + missing +
                                     ": No such file or directory\nbmpflip: cannot read BMP file: " + text +
                                     ": no BM signature\n");
    const std::vector<std::string> blocks = Blocks(run.standardOutput);
    // ASSERT stops the test before the loop indexes `expected` with more blocks than it holds; the
    // failing files still get a block each.
    ASSERT_EQ(blocks.size(), 5u) << run.standardOutput;
    struct Expected {
        std::string name;
        std::string lastLine;
    };
    const Expected expected[] = {
        {SuiteFile("good/pal8rle.bmp"), "verdict: flips"},
        {missing, "error: cannot open file: " + missing + ": No such file or directory"},
        {cut, "verdict: refused: cut short: 54 of 64 rows missing (--fill-missing flips it)"},
        {text, "error: cannot read BMP file: " + text + ": no BM signature"},
        {SuiteFile("good/pal8.bmp"), "verdict: flips"},
    };
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_TRUE(blocks[index].starts_with("file: " + expected[index].name + "\n")) << blocks[index];
        // The "\n" in front makes the match cover the whole last line, not just a tail of it.
        EXPECT_TRUE(blocks[index].ends_with("\n" + expected[index].lastLine + "\n")) << blocks[index];
    }
}

// The verdict is that of a flip with the options given.
TEST(BmpflipInfo, TheVerdictFollowsTheOptions) {
    TempDir folder;
    const std::string cut = folder.File("cut.bmp");
    WriteCutShort(cut);
    const std::string cutStream = folder.File("cut-stream.bmp");
    WriteRunLengthCutShort(cutStream);
    const std::string shortHeader = folder.File("short-header.bmp");
    WriteFileBytes(shortHeader, ShortInfoHeaderFile());
    struct Case {
        std::string arguments;
        std::string verdict;
    };
    const Case cases[] = {
        {"--fill-missing --info " + Quote(cut),
         "verdict: flips: cut short: 54 of 64 rows missing, filled in (--fill-missing)"},
        {"--info - <" + Quote(cut), "verdict: flips"},  // a stream's rows are not known from its headers
        {"--max-pixels 100 --info " + Quote(SuiteFile("good/pal8.bmp")),
         "verdict: refused: picture too large: 127 x 64 pixels exceeds the limit of 100 (see --max-pixels)"},
        {"--resave --info " + Quote(SuiteFile("good/pal8rle.bmp")), "verdict: refused: run-length compression (RLE8)"},
        {"--info " + Quote(SuiteFile("good/pal8rle.bmp")), "verdict: flips"},
        {"--info " + Quote(SuiteFile("bad/badrle.bmp")), "verdict: refused: run-length delta past the picture"},
        {"--info " + Quote(cutStream), "verdict: refused: cut short: 7 of 64 rows missing (--fill-missing flips it)"},
        {"--fill-missing --info " + Quote(cutStream),
         "verdict: flips: cut short: 7 of 64 rows missing, filled in (--fill-missing)"},
        {"--resave --info " + Quote(shortHeader),
         "verdict: refused: info header of 16 bytes (headers of 40 bytes or more are read)"},
        {"--info " + Quote(shortHeader), "verdict: flips"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, c.arguments);
        // Status 0 even where the verdict is a refusal: --info reports what a flip would do
        // without failing.
        EXPECT_EQ(run.exitCode, 0) << c.arguments << run.standardError;
        EXPECT_TRUE(run.standardOutput.ends_with("\n" + c.verdict + "\n")) << c.arguments << run.standardOutput;
    }
}

// Over the whole suite, good and bad, the verdict says "flips" exactly where the flip it judges
// (the exact one by default, the re-saving one with --resave) takes the file.
TEST(BmpflipInfo, TheVerdictIsWhatTheFlipDoesOnEverySuiteFile) {
    TempDir folder;
    for (const char* set : {"good", "bad"}) {
        for (const auto& entry : std::filesystem::directory_iterator(SuiteFile(set))) {
            const std::string input = Quote(entry.path().string());
            // Each file is judged twice, once for the exact flip and once for the re-saving one.
            for (const std::string flip : {"", "--resave "}) {
                const ToolRun info = RunTool(folder, flip + "--info " + input);
                // The real flip overwrites the same out.bmp each time; only its status is compared
                // with the verdict.
                const ToolRun run = RunTool(folder, flip + input + " " + Quote(folder.File("out.bmp")));
                // A file that cannot be read has no verdict line, so this gives "" and the flip
                // must fail too.
                const std::string verdict = LineStartingWith(info.standardOutput, "verdict: ");
                // The equivalence holds both ways: "flips" with a failing flip, or any refusal
                // with a successful one, both fail.
                EXPECT_EQ(verdict == "verdict: flips", run.exitCode == 0)
                    << flip << entry.path() << ": " << verdict << "; the flip: " << run.standardError;
            }
        }
    }
}

TEST(BmpflipInfo, ResolutionColoursUsedAndTopDownAreShown) {
    TempDir folder;
    const ToolRun run = RunTool(folder, "--info " + Quote(SuiteFile("good/pal8topdown.bmp")));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(LineStartingWith(run.standardOutput, "height: "), "height: -64 (rows stored top-down)");
    EXPECT_EQ(LineStartingWith(run.standardOutput, "resolution: "),
              "resolution: 2835 x 2835 pixels per metre (72 x 72 dpi)");
    EXPECT_EQ(LineStartingWith(run.standardOutput, "colours used: "), "colours used: 252");
    const ToolRun allColours = RunTool(folder, "--info " + Quote(SuiteFile("good/pal8-0.bmp")));
    // A stored count of 0 is shown as the full 256 colours of an 8-bit picture.
    EXPECT_EQ(LineStartingWith(allColours.standardOutput, "colours used: "), "colours used: all 256 (0 stored)");
}

// Each object is read back by a JSON parser; a name that is not UTF-8 is replaced in "file" and
// kept exactly in "fileBytes", and a name with quotes and a line end stays one JSON string.
TEST(BmpflipInfo, JsonGivesOneObjectALineThatAParserReadsBack) {
    TempDir folder;
    // The name holds a double quote and a line end, both of which JSON must escape for the object
    // to stay on one line.
    const std::string odd = folder.File("quote\"and\nline.bmp");
    // A lone 0xE9 byte is not valid UTF-8.
    const std::string notUtf8 = folder.File("latin-\xE9.bmp");
    const std::string missing = folder.File("missing.bmp");
    for (const std::string& path : {odd, notUtf8}) WriteFileBytes(path, ReadFileBytes(SuiteFile("good/pal8v5.bmp")));
    const ToolRun listing = RunTool(folder, "--info --json " + Quote(odd) + " " + Quote(missing) + " " +
                                                Quote(notUtf8) + " " + Quote(SuiteFile("good/pal8topdown.bmp")));
    // The missing file gets an object of its own on standard output and a message on standard
    // error, and makes the status 1.
    EXPECT_EQ(listing.exitCode, 1);
    EXPECT_EQ(listing.standardError, "bmpflip: cannot open file: " + missing + ": No such file or directory\n");
    // EF BF BD is U+FFFD encoded in UTF-8: "file" shows the replacement character, and "fileBytes"
    // follows it directly.
    EXPECT_NE(listing.standardOutput.find("latin-\xEF\xBF\xBD.bmp\",\"fileBytes\":\""), std::string::npos);
    // The script parses each output line as one JSON object, rebuilds the name from the hex in
    // "fileBytes" when that key is present, and prints the fields compared below, or None for a
    // key that is absent.
    const std::string script =
        "import json, sys\n"
        "for line in sys.stdin:\n"
        "    o = json.loads(line)\n"
        "    name = bytes.fromhex(o['fileBytes']) if 'fileBytes' in o else o['file'].encode()\n"
        "    print(repr(name), o.get('error', ''), o.get('topDown'), o.get('masks'), o.get('verdict'))\n";
    WriteFileBytes(folder.File("read.py"), Bytes(script.begin(), script.end()));
    WriteFileBytes(folder.File("listing.json"), Bytes(listing.standardOutput.begin(), listing.standardOutput.end()));
    const std::string command = "python3 " + Quote(folder.File("read.py")) + " <" + Quote(folder.File("listing.json")) +
                                " >" + Quote(folder.File("parsed.txt"));
    // python3 exits with a non-zero status if any line is not one complete JSON object.
    ASSERT_EQ(std::system(command.c_str()), 0) << listing.standardOutput;
    const Bytes parsed = ReadFileBytes(folder.File("parsed.txt"));
    const std::string masks = "{'red': 0, 'green': 0, 'blue': 0, 'alpha': 0, 'used': False}";
    // The missing file's object has an error but no topDown, masks or verdict; the others have no
    // error, which leaves two spaces; the top-down file has no masks.
    EXPECT_EQ(std::string(parsed.begin(), parsed.end()),
              "b'" + folder.Path() + "/quote\"and\\nline.bmp'  False " + masks + " flips\n" +  //
                  "b'" + missing + "' cannot open file: " + missing + ": No such file or directory None None None\n" +
                  "b'" + folder.Path() + "/latin-\\xe9.bmp'  False " + masks + " flips\n" +  //
                  "b'" + SuiteFile("good/pal8topdown.bmp") + "'  True None flips\n");
}

}  // namespace CORVANE_TEST_FILE
