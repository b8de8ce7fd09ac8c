// File names in bmpflip's messages are quoted the way the shell reads them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../../tools/messages.h"
#include "test_file_scope.h"
#include "tool_runner.h"

namespace CORVANE_TEST_FILE {

// Pairs a raw file name with the exact text QuoteName must give for it; both tests walk the same
// table, so each case is checked once as text and once as a bash round trip.
struct QuotingCase {
    std::string name;
    std::string shown;
};

// Bare names keep only letters, digits and the marks in the second case; a space or shell
// character adds single quotes; a lone single quote gets double quotes, one beside $ becomes '\'';
// control bytes and bytes that are not well-formed UTF-8 switch the whole name to $'...' with C or
// octal escapes, keeping well-formed multibyte text as is.
const QuotingCase kCases[] = {
    {"a.bmp", "a.bmp"},
    {"photos/b-1_2,3+x@y%.bmp", "photos/b-1_2,3+x@y%.bmp"},
    {"caf\xC3\xA9 \xE2\x86\x91.bmp", "'caf\xC3\xA9 \xE2\x86\x91.bmp'"},
    {"caf\xC3\xA9.bmp", "caf\xC3\xA9.bmp"},
    {"", "''"},
    {"a b.bmp", "'a b.bmp'"},
    {"x: No such file or directory", "'x: No such file or directory'"},
    {"*.bmp", "'*.bmp'"},
    {"~home", "'~home'"},
    {"back\\slash.bmp", "'back\\slash.bmp'"},
    {"$HOME.bmp", "'$HOME.bmp'"},
    {"it's.bmp", "\"it's.bmp\""},
    {"it's $HOME.bmp", "'it'\\''s $HOME.bmp'"},
    {"\"quoted\".bmp", "'\"quoted\".bmp'"},
    {"\x1B[31mred.bmp", "$'\\033[31mred.bmp'"},
    {"two\nlines.bmp", "$'two\\nlines.bmp'"},
    {"tab\t'q'\\.bmp", "$'tab\\t\\'q\\'\\\\.bmp'"},
    {"bell\x07\x7F.bmp", "$'bell\\a\\177.bmp'"},
    {"caf\xE9.bmp", "$'caf\\351.bmp'"},  // Latin-1, not UTF-8
    {"csi\xC2\x9B"
     "31m.bmp",
     "$'csi\\302\\23331m.bmp'"},                    // U+009B, a control some terminals obey
    {"over\xC0\xAF.bmp", "$'over\\300\\257.bmp'"},  // an overlong '/'
    {"caf\xC3\xA9\x1B.bmp", "$'caf\xC3\xA9\\033.bmp'"},
};

TEST(QuotedName, ShowsNamesAsTheShellWouldTakeThem) {
    // Streaming c.shown labels each failure with the case's expected quoting.
    for (const QuotingCase& c : kCases) EXPECT_EQ(QuoteName(c.name), c.shown) << c.shown;
}

// bash reads every quoted name back as the very bytes of the name.
TEST(QuotedName, BashReadsEveryQuotedNameBack) {
    if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
    for (const QuotingCase& c : kCases) {
        // printf %s writes its argument with no newline added, so the bytes read back can equal
        // the name exactly, and the empty name prints nothing.
        const std::string command = "/bin/bash -c " + testing_support::Quote("printf %s " + QuoteName(c.name));
        std::FILE* shell = popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string readBack;
        char buffer[256];
        // Reads until fread returns 0, draining the pipe before pclose waits for bash.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) readBack.append(buffer, got);
        // A nonzero status means bash rejected the quoted text.
        EXPECT_EQ(pclose(shell), 0) << c.shown;
        EXPECT_EQ(readBack, c.name) << c.shown;
    }
}

}  // namespace CORVANE_TEST_FILE
