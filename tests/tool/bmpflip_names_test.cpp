// File names are bytes to bmpflip on POSIX systems, whatever their encoding: a Latin-1 name, bytes
// that are not UTF-8 and a newline are flipped as any other name, and messages show them quoted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

struct OddName {
    std::string name;
    std::string shown;  // as messages quote it
};

const std::vector<OddName>& OddNames() {
    static const std::vector<OddName> names{
        {"lat\xe9.bmp", "$'lat\\351.bmp'"},                    // Latin-1
        {"bad\xff\xfe.bmp", "$'bad\\377\\376.bmp'"},           // bytes no encoding gives
        {"new\nline.bmp", "$'new\\nline.bmp'"},                // a newline
        {"\xc3\xbc \xc3\xb1.bmp", "'\xc3\xbc \xc3\xb1.bmp'"},  // UTF-8, shown as it is
    };
    return names;
}

// Runs bmpflip in `folder`, so that names are given, and shown, without a folder in front.
ToolRun RunToolIn(const TempDir& folder, const std::string& arguments) {
    return RunTool(folder, arguments, "cd " + Quote(folder.Path()) + " && ");
}

// The sample flipped left-to-right under an ASCII name.
Bytes AsciiNamedFlip(const TempDir& folder) {
    std::filesystem::copy_file(Pal8Sample(), folder.File("ascii.bmp"));
    EXPECT_EQ(RunToolIn(folder, "--horizontal ascii.bmp ascii-flipped.bmp").exitCode, 0);
    return ReadFileBytes(folder.File("ascii-flipped.bmp"));
}

TEST(BmpflipNames, AnyBytesAreFlippedAloneInABatchAndIntoAFolder) {
    TempDir folder;
    const Bytes expected = AsciiNamedFlip(folder);
    ASSERT_FALSE(expected.empty());
    std::filesystem::create_directory(folder.File("out"));
    std::string batch;
    for (const OddName& odd : OddNames()) {
        std::filesystem::copy_file(Pal8Sample(), folder.File(odd.name));
        const std::string flipped = "flipped-" + odd.name;
        const ToolRun alone = RunToolIn(folder, "--horizontal " + Quote(odd.name) + " " + Quote(flipped));
        EXPECT_EQ(alone.exitCode, 0) << odd.shown << ": " << alone.standardError;
        EXPECT_TRUE(ReadFileBytes(folder.File(flipped)) == expected) << odd.shown;
        batch += ' ';
        batch += Quote(odd.name);
    }
    const ToolRun intoFolder = RunToolIn(folder, "--horizontal --output-dir out" + batch);
    EXPECT_EQ(intoFolder.exitCode, 0) << intoFolder.standardError;
    const ToolRun inPlace = RunToolIn(folder, "--horizontal -j 2 --in-place" + batch);
    EXPECT_EQ(inPlace.exitCode, 0) << inPlace.standardError;
    for (const OddName& odd : OddNames()) {
        EXPECT_TRUE(ReadFileBytes(folder.File("out/" + odd.name)) == expected) << odd.shown;
        EXPECT_TRUE(ReadFileBytes(folder.File(odd.name)) == expected) << odd.shown;
    }
}

// Each file that fails is named, quoted, and the others are still flipped; an empty name is one of
// them.
TEST(BmpflipNames, AFailingNameIsShownQuotedAndTheBatchGoesOn) {
    TempDir folder;
    const Bytes expected = AsciiNamedFlip(folder);
    std::string batch = " ascii.bmp ''";
    std::string messages = "bmpflip: cannot read BMP file: '': No such file or directory\n";
    for (const OddName& odd : OddNames()) {
        WriteFileBytes(folder.File(odd.name), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'});
        batch += ' ';
        batch += Quote(odd.name);
        messages += "bmpflip: cannot read BMP file: " + odd.shown + ": no BM signature\n";
    }
    const ToolRun run = RunToolIn(folder, "--horizontal -j 1 --in-place" + batch);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, messages);
    EXPECT_TRUE(ReadFileBytes(folder.File("ascii.bmp")) == expected);
}

}  // namespace CORVANE_TEST_FILE
