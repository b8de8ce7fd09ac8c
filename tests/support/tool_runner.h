#pragma once

#include <string>

#include "temp_dir.h"

namespace testing_support {

struct ToolRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};

// `text` as one word for the POSIX shell.
std::string Quote(const std::string& text);

// The bmpflip command, behind the cross build's emulator when there is one.
std::string ToolCommand();

// strace, to be followed by its options and the command it runs. LeakSanitizer does not work under
// ptrace: in sanitizer builds the traced command runs without it.
inline const char* const kStrace = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace";

// Runs bmpflip through the shell with `arguments` (already quoted; redirections of standard input
// may follow), after the shell text `prefix` (say "cat in.bmp | "). Standard output goes to
// `standardOutputPath` when given, and is kept in the answer otherwise.
ToolRun RunTool(const TempDir& folder, const std::string& arguments, const std::string& prefix = "",
                const std::string& standardOutputPath = "");

// Files of the BMP suite in the test data, by their name under it ("good/pal8.bmp").
std::string SuiteFile(const std::string& name);
inline std::string Pal8Sample() { return SuiteFile("good/pal8.bmp"); }
inline std::string Rgb24Sample() { return SuiteFile("good/rgb24.bmp"); }

// Root may read and write anything: such cases run the tool as user nobody.
std::string AsUnprivilegedUser();

}  // namespace testing_support
