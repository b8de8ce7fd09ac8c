// What bmpflip says about files that are cut short, that are not BMP files, or whose names the
// terminal or the reader could mistake for something else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// rgb24.bmp (127 x 64, rows of 384 bytes from offset 54) cut to `bytes` bytes.
Bytes CutSample(std::size_t bytes) {
    // Rows are 127 × 3 = 381 bytes padded to 384; 9000 bytes hold (9000 − 54) / 384 = 23 whole
    // rows, so 41 are missing.
    Bytes file = ReadFileBytes(SuiteFile("good/rgb24.bmp"));
    file.resize(bytes);
    return file;
}

// A 3 x 3 8-bit file with a colour table of 2 entries: rows of 4 bytes from offset 62.
Bytes SmallIndexedFile() {
    BmpFields fields;
    fields.width = 3;
    fields.height = 3;
    fields.bitCount = 8;
    fields.offBits = 62;
    // 62 = 54 header bytes plus two 4-byte table entries; the 20 bytes hold those entries, then
    // three rows of three indices and one pad byte, ending at byte 74.
    return BuildBmp(fields, Bytes{0, 0, 0, 0, 255, 255, 255, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0});
}

// One run of the tool and everything it must leave behind: status, the exact standard error, and
// whether out.bmp was made.
struct MessageCase {
    std::string name;
    std::string arguments;
    int exitCode;
    std::string message;  // the whole of standard error
    bool written;         // whether out.bmp exists afterwards
};

void ExpectMessages(const TempDir& folder, const std::vector<MessageCase>& cases) {
    for (const MessageCase& c : cases) {
        // out.bmp is removed first so that `written` reflects only this run, not a case before it.
        std::filesystem::remove(folder.File("out.bmp"));
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.standardError, c.message) << c.name;
        EXPECT_EQ(std::filesystem::exists(folder.File("out.bmp")), c.written) << c.name;
    }
}

// A file cut short is refused unless --fill-missing (of --strict and --fill-missing the last one
// counts). The rows missing are counted from the headers and the length: a row only partly there
// is missing, bytes after the last row change nothing, and a file cut in its colour table misses
// every row.
TEST(BmpflipMessages, FilesCutShortAreRefusedOrWithFillMissingFlippedWithAWarning) {
    TempDir folder;
    const std::string out = Quote(folder.File("out.bmp"));
    WriteFileBytes(folder.File("cut.bmp"), CutSample(9000));  // 23 whole rows of 64
    // 62 + 4 + 2 = 68 bytes: the first row whole and two bytes of the second, so that partial row
    // counts as missing and 2 of 3 rows are missing.
    WriteFileBytes(folder.File("partial.bmp"), CutShort(SmallIndexedFile(), 62 + 4 + 2));
    // 58 bytes end inside the colour table (bytes 54 to 61), before any pixel, so all 3 rows are
    // missing.
    WriteFileBytes(folder.File("in-table.bmp"), CutShort(SmallIndexedFile(), 58));
    Bytes longer = SmallIndexedFile();
    // Seven spare bytes after the last row: the file must flip with no message at all.
    longer.resize(longer.size() + 7, 0);
    WriteFileBytes(folder.File("longer.bmp"), longer);
    const std::string cut = folder.File("cut.bmp");
    const std::string warning = "bmpflip: warning: ";
    const std::string filledIn = ", filled in (--fill-missing)\n";
    const std::string refused = "bmpflip: cannot read BMP file: ";
    const std::string flipsIt = " (--fill-missing flips it)\n";
    ExpectMessages(
        folder,
        {
            {"cut", Quote(cut) + " " + out, 1, refused + cut + ": cut short: 41 of 64 rows missing" + flipsIt, false},
            {"cut, strict", "--strict " + Quote(cut) + " " + out, 1,
             refused + cut + ": cut short: 41 of 64 rows missing" + flipsIt, false},
            {"cut, fill", "--fill-missing " + Quote(cut) + " " + out, 0,
             warning + cut + ": cut short: 41 of 64 rows missing" + filledIn, true},
            {"cut, strict then fill", "--strict --fill-missing " + Quote(cut) + " " + out, 0,
             warning + cut + ": cut short: 41 of 64 rows missing" + filledIn, true},
            {"cut, fill then strict", "--fill-missing --strict " + Quote(cut) + " " + out, 1,
             refused + cut + ": cut short: 41 of 64 rows missing" + flipsIt, false},
            {"cut, standard input", "- " + out + " <" + Quote(cut), 1,
             refused + "standard input: cut short: 41 of 64 rows missing" + flipsIt, false},
            {"cut, fill, standard input", "--fill-missing - " + out + " <" + Quote(cut), 0,
             warning + "standard input: cut short: 41 of 64 rows missing" + filledIn, true},
            {"partial row", Quote(folder.File("partial.bmp")) + " " + out, 1,
             refused + folder.File("partial.bmp") + ": cut short: 2 of 3 rows missing" + flipsIt, false},
            {"partial row, fill", "--fill-missing " + Quote(folder.File("partial.bmp")) + " " + out, 0,
             warning + folder.File("partial.bmp") + ": cut short: 2 of 3 rows missing" + filledIn, true},
            {"in the colour table", Quote(folder.File("in-table.bmp")) + " " + out, 1,
             refused + folder.File("in-table.bmp") + ": cut short: 3 of 3 rows missing" + flipsIt, false},
            {"longer than needed", Quote(folder.File("longer.bmp")) + " " + out, 0, "", true},
            {"complete", Quote(SuiteFile("good/pal8.bmp")) + " " + out, 0, "", true},
            {"complete, strict", "--strict " + Quote(SuiteFile("good/pal8.bmp")) + " " + out, 0, "", true},
        });
}

TEST(BmpflipMessages, EachFileCutShortInABatchIsRefusedUnlessFillMissing) {
    TempDir folder;
    const std::string in = folder.File("in");
    const std::string out = folder.File("out");
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(out);
    WriteFileBytes(in + "/cut.bmp", CutSample(9000));
    std::filesystem::copy_file(SuiteFile("good/pal8.bmp"), in + "/whole.bmp");
    const std::string files = Quote(in + "/cut.bmp") + " " + Quote(in + "/whole.bmp");
    // With two jobs, the refused file stops only itself: the whole one is still written, and the
    // status is 1.
    const ToolRun refusing = RunTool(folder, "-j 2 --output-dir " + Quote(out) + " " + files);
    EXPECT_EQ(refusing.exitCode, 1);
    EXPECT_EQ(refusing.standardError, "bmpflip: cannot read BMP file: " + in +
                                          "/cut.bmp: cut short: 41 of 64 rows missing (--fill-missing flips it)\n");
    EXPECT_FALSE(std::filesystem::exists(out + "/cut.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/whole.bmp"));
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    // --fill-missing turns the refusal into a warning, so both outputs appear and the status is 0.
    const ToolRun filling = RunTool(folder, "-j 2 --fill-missing --output-dir " + Quote(out) + " " + files);
    EXPECT_EQ(filling.exitCode, 0);
    EXPECT_EQ(filling.standardError,
              "bmpflip: warning: " + in + "/cut.bmp: cut short: 41 of 64 rows missing, filled in (--fill-missing)\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/cut.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/whole.bmp"));
    // The in-place flip of the same cut file fails with status 1 and leaves it unchanged byte for
    // byte.
    const ToolRun inPlace = RunTool(folder, "--in-place " + Quote(in + "/cut.bmp"));
    EXPECT_EQ(inPlace.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(in + "/cut.bmp"), CutSample(9000));
}

// Names reach messages quoted as the shell would need them: no escape sequence reaches the
// terminal, and a name cannot pass for part of the message.
TEST(BmpflipMessages, OddNamesAreQuotedInMessages) {
    TempDir folder;
    // The name carries an escape sequence that would turn a terminal's text red.
    const std::string red = "\x1B[31mred.bmp";
    WriteFileBytes(folder.File(red), CutSample(9000));
    WriteFileBytes(folder.File("a b.bmp"), Bytes(60, 'x'));
    WriteFileBytes(folder.File("it's.bmp"), CutSample(9000));
    const std::string base = folder.Path() + "/";
    const std::string out = Quote(folder.File("out.bmp"));
    // The quoting varies with the name: plain single quotes for a space or a colon, double quotes
    // around a single quote, and $'...' with \033 or \n for control characters.
    ExpectMessages(
        folder,
        {
            {"escape", "--fill-missing " + Quote(folder.File(red)) + " " + out, 0,
             "bmpflip: warning: $'" + base +
                 "\\033[31mred.bmp': cut short: 41 of 64 rows missing, filled in "
                 "(--fill-missing)\n",
             true},
            {"colon", Quote(folder.File("x: No such file or directory")) + " " + out, 1,
             "bmpflip: cannot read BMP file: '" + base + "x: No such file or directory': No such file or directory\n",
             false},
            {"space", Quote(folder.File("a b.bmp")) + " " + out, 1,
             "bmpflip: cannot read BMP file: '" + base + "a b.bmp': no BM signature\n", false},
            {"single quote", Quote(folder.File("it's.bmp")) + " " + out, 1,
             "bmpflip: cannot read BMP file: \"" + base +
                 "it's.bmp\": cut short: 41 of 64 rows missing (--fill-missing flips it)\n",
             false},
            {"output", Quote(SuiteFile("good/pal8.bmp")) + " " + Quote(folder.File("no dir/\n.bmp")), 3,
             "bmpflip: cannot write BMP file: $'" + base + "no dir/\\n.bmp': No such file or directory\n", false},
            {"batch", "--in-place " + Quote(folder.File("a b.bmp")), 1,
             "bmpflip: cannot read BMP file: '" + base + "a b.bmp': no BM signature\n", false},
        });
}

// Arguments that are refused are shown quoted too: their control characters never reach the terminal.
TEST(BmpflipMessages, RefusedArgumentsAreQuoted) {
    TempDir folder;
    // ESC [2J is the sequence that clears a terminal screen.
    const std::string clear = "\x1B[2J";
    struct Case {
        std::string arguments;
        std::string firstLine;
    };
    const Case cases[] = {
        {"--direction " + Quote(clear) + " a.bmp b.bmp", "bmpflip: --direction needs a whole number, not $'\\033[2J'"},
        {"--sideways a.bmp b.bmp", "bmpflip: unknown option '--sideways'"},
        {Quote("--" + clear) + " a.bmp b.bmp", "bmpflip: unknown option $'--\\033[2J'"},
        {"--output-dir " + Quote(folder.File(clear)) + " a.bmp",
         "bmpflip: --output-dir needs an existing folder: $'" + folder.Path() + "/\\033[2J'"},
    };
    // Refused arguments end with status 2; only the first line of standard error is compared,
    // since more lines may follow it.
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.firstLine;
        EXPECT_EQ(run.standardError.substr(0, run.standardError.find('\n')), c.firstLine);
        // No raw ESC byte may appear anywhere in standard error, not even after the first line.
        EXPECT_EQ(run.standardError.find('\x1B'), std::string::npos) << c.firstLine;
    }
}

TEST(BmpflipMessages, InfoRefusesWhatIsNotABmpFile) {
    TempDir folder;
    Bytes png(200, 0);
    for (const int byte : {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})
        png.push_back(static_cast<std::uint8_t>(byte));
    // The 200 zero bytes are followed by the 8 signature bytes; rotating moves those 8 to the
    // front, which gives a 208-byte file.
    std::rotate(png.begin(), png.end() - 8, png.end());  // the PNG signature first
    WriteFileBytes(folder.File("picture.png"), png);
    // An empty file is reported with cut-short headers, not with a missing signature.
    WriteFileBytes(folder.File("empty.bmp"), {});
    // 30 bytes is less than the 54 bytes of the file and info headers.
    WriteFileBytes(folder.File("short.bmp"), CutShort(SmallIndexedFile(), 30));
    const std::string refused = "bmpflip: cannot read BMP file: ";
    struct Case {
        std::string arguments;
        int exitCode;
        std::string standardOutput;  // the whole of it, or "" for none
        std::string message;
    };
    const std::string pal8os2 = SuiteFile("good/pal8os2.bmp");
    // pal8os2.bmp has a 12-byte core header, so its fields use the bc names and only these five
    // follow the file header.
    const std::string os2Headers =
        "bfType: 19778\nbfSize: 8986\nbfReserved1: 0\nbfReserved2: 0\nbfOffBits: 794\n"
        "bcSize: 12\nbcWidth: 127\nbcHeight: 64\nbcPlanes: 1\nbcBitCount: 8\n";
    const Case cases[] = {
        {"--info " + Quote(folder.File("picture.png")), 1, "",
         refused + folder.File("picture.png") + ": no BM signature\n"},
        {"--info " + Quote(folder.File("empty.bmp")), 1, "",
         refused + folder.File("empty.bmp") + ": headers cut short\n"},
        {"--info " + Quote(folder.File("short.bmp")), 1, "",
         refused + folder.File("short.bmp") + ": headers cut short\n"},
        {"--info - <" + Quote(folder.File("picture.png")), 1, "", refused + "standard input: no BM signature\n"},
        {"--info - </dev/null", 1, "", refused + "standard input: headers cut short\n"},
        {"--info " + Quote(pal8os2), 0, os2Headers, ""},
        {"--info - <" + Quote(pal8os2), 0, os2Headers, ""},
        {"--info=" + Quote(pal8os2), 0, os2Headers, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        // The header fields come first; the layout follows them.
        EXPECT_EQ(run.standardOutput.substr(0, c.standardOutput.size()), c.standardOutput) << c.arguments;
        // An empty expected output means none at all, which the prefix check above cannot show.
        if (c.standardOutput.empty()) {
            EXPECT_EQ(run.standardOutput, "") << c.arguments;
        }
        EXPECT_EQ(run.standardError, c.message) << c.arguments;
    }
}

// From standard input --info shows what it shows for the file itself, but for the rows it lacks: a
// stream is read up to its pixels only.
TEST(BmpflipMessages, InfoReadsStandardInputAsAFile) {
    TempDir folder;
    // The bad file is in the list too: --info still shows it with status 0.
    for (const char* name : {"good/pal8v5.bmp", "good/rgb16-565.bmp", "bad/badbitcount.bmp"}) {
        const ToolRun fromFile = RunTool(folder, "--info " + Quote(SuiteFile(name)));
        // The file goes through cat and a pipe, so the tool gets a real stream, not a redirected
        // file it could measure.
        const ToolRun fromPipe = RunTool(folder, "--info -", "cat " + Quote(SuiteFile(name)) + " | ");
        EXPECT_EQ(fromFile.exitCode, 0) << name;
        EXPECT_EQ(fromPipe.exitCode, 0) << name;
        std::string expected = fromFile.standardOutput;
        const std::string missing = "missing rows: 0\n";
        // ASSERT because the replace below needs the line's position; a file read from disk must
        // report 0 missing rows.
        ASSERT_NE(expected.find(missing), std::string::npos) << name;
        // This line is the only one that may differ between the file and the stream.
        expected.replace(expected.find(missing), missing.size(),
                         "missing rows: not known (a stream is read up to its pixels only)\n");
        EXPECT_EQ(fromPipe.standardOutput, expected) << name;
        EXPECT_EQ(fromPipe.standardError, "") << name;
    }
}

}  // namespace CORVANE_TEST_FILE
