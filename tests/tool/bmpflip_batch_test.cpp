/*
 * Runs bmpflip on many files at once, in place and into an output folder, and compares each result
 * with the tool's flip of the same file alone. FlipEachAlone writes those references first and
 * returns the names the tool could flip. CopyCorpusInto lays out a fresh copy of the inputs before
 * each case, because in-place runs overwrite them. Further tests cover failures and exit codes,
 * names that reach one file twice, the lowering of -j, and the progress line on a terminal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

std::string CorpusFile(const std::string& name) { return TestDataPath("bmpsuite/good/" + name); }

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("bmpsuite/good"))) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting fixes the order of the names, and so of each run's arguments, whatever order the
    // folder lists them in.
    std::sort(names.begin(), names.end());
    return names;
}

// Each word starts with a space, so the result can follow options directly: {"a.bmp"} in "/x"
// gives " '/x/a.bmp'".
std::string QuoteAll(const std::string& folder, const std::vector<std::string>& names) {
    std::string words;
    for (const std::string& name : names) {
        words += ' ';
        words += Quote(folder + "/" + name);
    }
    return words;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // Sorting makes the comparison independent of the order in which parallel jobs report; a last
    // line without a newline still counts.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each corpus file the tool flips on its own, mirrored left-to-right into `folder`: the names kept.
std::vector<std::string> FlipEachAlone(const TempDir& scratch, const std::string& folder) {
    std::filesystem::create_directory(folder);
    std::vector<std::string> flipped;
    for (const std::string& name : CorpusNames()) {
        const std::string arguments = "--horizontal " + Quote(CorpusFile(name)) + " " + Quote(folder + "/" + name);
        // Files the tool refuses are left out, so later tests only compare files that have a
        // reference mirror.
        if (RunTool(scratch, arguments).exitCode == 0) flipped.push_back(name);
    }
    return flipped;
}

void CopyCorpusInto(const std::string& folder, const std::vector<std::string>& names) {
    // Emptied first, so no file from an earlier case stays in the folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const std::string& name : names) std::filesystem::copy_file(CorpusFile(name), folder + "/" + name);
}

TEST(BmpflipBatch, InPlaceAndIntoAFolderEqualFlippingEachFileAlone) {
    TempDir scratch;
    const std::string alone = scratch.File("alone");
    const std::vector<std::string> names = FlipEachAlone(scratch, alone);
    // Checks that the corpus is mostly flippable, so the comparisons below cannot pass on a nearly
    // empty list.
    ASSERT_GE(names.size(), 15u) << "most of the corpus flips";
    const std::string in = scratch.File("in");
    const std::string out = scratch.File("out");
    struct Case {
        std::string options;
        bool inPlace;
    };
    // "-j 1" and "-j1", and "--jobs=2" and "--output-dir=", cover the separate and joined forms of
    // the options.
    for (const Case& c :
         {Case{"-j 1 --in-place", true}, Case{"-j 2 --in-place", true}, Case{"--in-place", true},
          Case{"-j1 --output-dir " + Quote(out), false}, Case{"--jobs=2 --output-dir=" + Quote(out), false}}) {
        CopyCorpusInto(in, names);
        // The output folder is emptied for every case, so a mirror left by an earlier case cannot
        // pass the comparison.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const ToolRun run = RunTool(scratch, "--horizontal " + c.options + QuoteAll(in, names));
        EXPECT_EQ(run.exitCode, 0) << c.options;
        EXPECT_EQ(run.standardError, "") << c.options << ": no progress line when standard error is a file";
        for (const std::string& name : names) {
            const std::string result = (c.inPlace ? in : out) + "/" + name;
            EXPECT_EQ(ReadFileBytes(result), ReadFileBytes(alone + "/" + name)) << c.options << " " << name;
            // Into a folder, every input must still hold exactly the corpus bytes.
            if (!c.inPlace) {
                EXPECT_EQ(ReadFileBytes(in + "/" + name), ReadFileBytes(CorpusFile(name))) << name;
            }
        }
    }
}

// Three good files, one that is not a picture, and for --output-dir one whose output name is taken
// by a folder: the bad ones are reported, the good ones still flipped.
TEST(BmpflipBatch, FailedFilesAreReportedAndTheOthersStillFlipped) {
    TempDir scratch;
    const std::string alone = scratch.File("alone");
    ASSERT_FALSE(FlipEachAlone(scratch, alone).empty());
    const std::string in = scratch.File("in");
    const std::string out = scratch.File("out");
    const std::vector<std::string> good = {"pal8.bmp", "rgb16.bmp", "rgb24.bmp"};
    struct Case {
        std::string options;
        bool inPlace;
        int exitCode;
        std::vector<std::string> messages;
    };
    // In place only bad.bmp fails and the run exits 1; into the folder the write of rgb16.bmp
    // fails as well and the run is expected to exit 3.
    const Case cases[] = {
        {"-j 2 --in-place", true, 1, {"bmpflip: cannot read BMP file: " + in + "/bad.bmp: no BM signature"}},
        {"-j 2 --output-dir " + Quote(out),
         false,
         3,
         {"bmpflip: cannot read BMP file: " + in + "/bad.bmp: no BM signature",
          "bmpflip: cannot write BMP file: " + out + "/rgb16.bmp: Is a directory"}},
    };
    for (const Case& c : cases) {
        CopyCorpusInto(in, good);
        // Nine bytes without the BM signature; the size check below shows that a failed flip
        // leaves it as it was.
        WriteFileBytes(in + "/bad.bmp", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'});
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out + "/rgb16.bmp");  // a folder where the mirror would go
        const ToolRun run = RunTool(
            scratch, "--horizontal " + c.options + QuoteAll(in, {"pal8.bmp", "bad.bmp", "rgb16.bmp", "rgb24.bmp"}));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options;
        EXPECT_EQ(SortedLines(run.standardError), c.messages) << c.options;
        EXPECT_EQ(ReadFileBytes(in + "/bad.bmp").size(), 9u) << c.options;
        // rgb16.bmp is not checked here: in the folder case its output name is the blocking
        // folder.
        for (const std::string& name : {std::string("pal8.bmp"), std::string("rgb24.bmp")}) {
            EXPECT_EQ(ReadFileBytes((c.inPlace ? in : out) + "/" + name), ReadFileBytes(alone + "/" + name))
                << c.options << name;
        }
    }
}

// --output-dir never replaces an input, and a batch never writes one file twice.
TEST(BmpflipBatch, AFileIsNeitherReplacedByItsOwnMirrorNorWrittenTwice) {
    TempDir scratch;
    const std::string alone = scratch.File("alone");
    ASSERT_FALSE(FlipEachAlone(scratch, alone).empty());
    const std::string in = scratch.File("in");
    const std::string other = scratch.File("other");
    const std::string out = scratch.File("out");
    CopyCorpusInto(in, {"pal8.bmp", "rgb24.bmp"});
    CopyCorpusInto(other, {"rgb16.bmp"});
    std::filesystem::copy_file(CorpusFile("rgb16.bmp"), in + "/pal4.bmp");    // same name as ...
    std::filesystem::copy_file(CorpusFile("pal4.bmp"), other + "/pal4.bmp");  // ... this one
    std::filesystem::create_directory(out);
    struct Case {
        std::string arguments;
        int exitCode;
        std::string messages;
        std::vector<std::pair<std::string, std::string>> results;  // file, the corpus mirror it must hold
    };
    // Cases: the output folder is the inputs' own folder, so pal8.bmp there is refused and only
    // rgb16.bmp is written; two inputs both named pal4.bmp, the first named kept; the same file
    // named twice, through "/./" or literally.
    const Case cases[] = {
        {"--output-dir " + Quote(in) + " " + Quote(in + "/pal8.bmp") + " " + Quote(other + "/rgb16.bmp"),
         3,
         "bmpflip: input already in the output folder, not replaced: " + in + "/pal8.bmp\n",
         {{in + "/rgb16.bmp", "rgb16.bmp"}}},
        {"--output-dir " + Quote(out) + " " + Quote(other + "/pal4.bmp") + " " + Quote(in + "/pal4.bmp"),
         3,
         "bmpflip: another file of the same name was written there, not replaced: " + out + "/pal4.bmp\n",
         {{out + "/pal4.bmp", "pal4.bmp"}}},
        {"--in-place " + Quote(in + "/rgb24.bmp") + " " + Quote(in + "/./rgb24.bmp"),
         3,
         "bmpflip: named twice, flipped once: " + in + "/./rgb24.bmp\n",
         {{in + "/rgb24.bmp", "rgb24.bmp"}}},
        {"--output-dir " + Quote(out) + " " + Quote(other + "/rgb16.bmp") + " " + Quote(other + "/rgb16.bmp"),
         3,
         "bmpflip: named twice, flipped once: " + other + "/rgb16.bmp\n",
         {{out + "/rgb16.bmp", "rgb16.bmp"}}},
    };
    for (const Case& c : cases) {
        // Each case expects exactly one message, so standard error is compared whole even with two
        // jobs.
        const ToolRun run = RunTool(scratch, "--horizontal -j 2 " + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.standardError, c.messages) << c.arguments;
        for (const auto& [file, mirrorOf] : c.results) {
            EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(alone + "/" + mirrorOf)) << c.arguments << " " << file;
        }
    }
    // After all cases, in/pal8.bmp still holds the corpus bytes, though the first case named its
    // folder as the output.
    EXPECT_EQ(ReadFileBytes(in + "/pal8.bmp"), ReadFileBytes(CorpusFile("pal8.bmp")));
}

// A file named again through a link is the same file: a hard link (the same device and inode) or a
// symbolic link to a file named earlier is refused as named twice, and the file is flipped once.
// In place, the other hard link keeps the old picture: the file is replaced by a new one under the
// name written (its folder takes a temporary file).
TEST(BmpflipBatch, LinksToAFileNamedEarlierAreNamedTwice) {
    TempDir scratch;
    const std::string alone = scratch.File("alone");
    ASSERT_FALSE(FlipEachAlone(scratch, alone).empty());
    const std::string in = scratch.File("in");
    const std::string out = scratch.File("out");
    CopyCorpusInto(in, {"pal8.bmp"});
    // The hard link shares the inode of pal8.bmp; the symbolic link is relative and resolves
    // within the same folder.
    std::filesystem::create_hard_link(in + "/pal8.bmp", in + "/hard.bmp");
    std::filesystem::create_symlink("pal8.bmp", in + "/soft.bmp");
    const std::string files = Quote(in + "/pal8.bmp") + " " + Quote(in + "/hard.bmp") + " " + Quote(in + "/soft.bmp");
    const std::vector<std::string> twice = {"bmpflip: named twice, flipped once: " + in + "/hard.bmp",
                                            "bmpflip: named twice, flipped once: " + in + "/soft.bmp"};

    std::filesystem::create_directory(out);
    const ToolRun intoFolder = RunTool(scratch, "--horizontal -j 3 --output-dir " + Quote(out) + " " + files);
    EXPECT_EQ(intoFolder.exitCode, 3);
    EXPECT_EQ(SortedLines(intoFolder.standardError), twice);
    EXPECT_EQ(ReadFileBytes(out + "/pal8.bmp"), ReadFileBytes(alone + "/pal8.bmp"));
    // Neither link gets an output under its own name.
    EXPECT_FALSE(std::filesystem::exists(out + "/hard.bmp"));
    EXPECT_FALSE(std::filesystem::exists(out + "/soft.bmp"));

    const ToolRun inPlace = RunTool(scratch, "--horizontal -j 3 --in-place " + files);
    EXPECT_EQ(inPlace.exitCode, 3);
    EXPECT_EQ(SortedLines(inPlace.standardError), twice);
    // Flipped once: twice left-to-right would give the picture back.
    EXPECT_EQ(ReadFileBytes(in + "/pal8.bmp"), ReadFileBytes(alone + "/pal8.bmp"));
    EXPECT_EQ(ReadFileBytes(in + "/hard.bmp"), ReadFileBytes(CorpusFile("pal8.bmp")));
    // The symbolic link is still a link and was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(in + "/soft.bmp"));
}

// -j N beyond 4 files at a time for each processor is lowered to that, with a note: here on one
// processor, 4 at a time, so 3 threads besides the main one, and the one that waits for signals.
TEST(BmpflipBatch, ManyJobsAreLoweredToFourPerProcessor) {
    // taskset pins the tool to processor 0, so the limit is 4 files for 1 processor.
    if (std::system("command -v taskset >/dev/null 2>&1") != 0) GTEST_SKIP() << "taskset (util-linux) is missing";
    TempDir scratch;
    const std::string in = scratch.File("in");
    const std::string out = scratch.File("out");
    std::filesystem::create_directory(in);
    std::filesystem::create_directory(out);
    std::vector<std::string> names;
    // 20 copies of one picture give more files than the 4 allowed at a time.
    for (int index = 0; index < 20; ++index) {
        names.push_back(std::to_string(index) + ".bmp");
        std::filesystem::copy_file(CorpusFile("pal8.bmp"), in + "/" + names.back());
    }
    const std::string arguments = "-j 150 --output-dir " + Quote(out) + QuoteAll(in, names);
    const ToolRun run = RunTool(scratch, arguments, "taskset -c 0 ");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "bmpflip: -j 150 lowered to 4: at most 4 files at a time for the one processor\n");
    for (const std::string& name : names) EXPECT_TRUE(std::filesystem::exists(out + "/" + name)) << name;
    // Within the limit, nothing is said.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const ToolRun within = RunTool(scratch, "-j 4 --output-dir " + Quote(out) + QuoteAll(in, names), "taskset -c 0 ");
    EXPECT_EQ(within.exitCode, 0);
    EXPECT_EQ(within.standardError, "");
    // Threads are counted only when the tool runs directly: behind a launcher, strace would trace
    // the launcher's threads too. The check also needs a working strace.
    if (std::string(BMPFLIP_TOOL_LAUNCHER).empty() &&
        std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0) {
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const std::string trace = scratch.File("trace");
        const ToolRun traced =
            RunTool(scratch, arguments,
                    std::string(kStrace) + " -f -qq -e trace=clone,clone3 -o " + Quote(trace) + " taskset -c 0 ");
        EXPECT_EQ(traced.exitCode, 0);
        const Bytes tracedCalls = ReadFileBytes(trace);
        const std::vector<std::string> threads = SortedLines(std::string(tracedCalls.begin(), tracedCalls.end()));
        // At most 4 starts: the 3 extra workers and the thread that waits for signals.
        EXPECT_LE(threads.size(), 4u) << "threads started";
    }
}

// On a terminal (here the one `script` makes), more than one file shows a progress line, cleared
// at the end; a single file shows none.
TEST(BmpflipBatch, AProgressLineOnATerminalOnly) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is missing";
    TempDir scratch;
    const std::string in = scratch.File("in");
    CopyCorpusInto(in, {"pal8.bmp", "rgb16.bmp", "rgb24.bmp"});
    struct Case {
        std::vector<std::string> files;
        std::string progress;  // empty: none
    };
    for (const Case& c : {Case{{"pal8.bmp", "rgb16.bmp", "rgb24.bmp"}, " of 3 files, "}, Case{{"pal8.bmp"}, ""}}) {
        const std::string tool = ToolCommand() + " --in-place" + QuoteAll(in, c.files);
        const std::string terminal = scratch.File("terminal.txt");
        // script runs the tool on a terminal it makes, with /dev/null as its typescript file; what
        // the terminal shows goes to terminal.txt, and -e passes on the tool's exit code.
        const std::string command =
            "script -qec " + Quote(tool) + " /dev/null </dev/null >" + Quote(terminal) + " 2>&1";
        // Thanks to -e, exit 0 here also means the tool itself succeeded.
        ASSERT_EQ(std::system(command.c_str()), 0);
        const Bytes shownBytes = ReadFileBytes(terminal);
        const std::string shown(shownBytes.begin(), shownBytes.end());
        if (c.progress.empty()) {
            // With one file, the word "files" appearing nowhere shows no progress line was drawn.
            EXPECT_EQ(shown.find("files"), std::string::npos) << shown;
        } else {
            EXPECT_NE(shown.find("\rbmpflip: "), std::string::npos) << shown;
            EXPECT_NE(shown.find(c.progress), std::string::npos) << shown;
            // A carriage return as the very last byte is how the test recognizes the cleared line.
            EXPECT_TRUE(shown.ends_with("\r")) << shown;
        }
    }
}

}  // namespace CORVANE_TEST_FILE
