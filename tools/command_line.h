#pragma once

#include <string>
#include <vector>

// What the user asked bmpflip to do.
struct CommandLine {
    enum class Action { Flip, ShowHeaders, ShowHelp, ShowVersion };

    Action action = Action::Flip;
    int direction = 0;  // 0 top-to-bottom, 1 left-to-right, others copy unmirrored
    std::string inputPath;  // also the file whose headers --info shows
    std::string outputPath;
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine commandLine;
    std::string error;  // why the arguments were refused, when !ok
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsageLine;
extern const char* const kHelpText;
