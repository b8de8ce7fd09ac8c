#pragma once

#include <string>

#include "temp_dir.h"
#include "tool_runner.h"

namespace testing_support {

// Runs bmpflip as RunTool does, but with standard input, output and error on a new pseudo-terminal
// `columns` wide, unless `arguments` redirect them. Everything the terminal received is answered as
// standard output (standardError stays empty).
ToolRun RunToolInTerminal(const TempDir& folder, const std::string& arguments, unsigned short columns,
                          const std::string& prefix = "");

}  // namespace testing_support
