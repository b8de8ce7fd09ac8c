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

// Runs bmpflip through the shell with `arguments` (already quoted; redirections of standard input
// may follow), after the shell text `prefix` (say "cat in.bmp | "). Standard output goes to
// `standardOutputPath` when given, and is kept in the answer otherwise.
ToolRun RunTool(const TempDir& folder, const std::string& arguments, const std::string& prefix = "",
                const std::string& standardOutputPath = "");

}  // namespace testing_support
