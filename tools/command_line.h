#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobs.h"

// What the user asked bmpflip to do.
struct CommandLine {
    enum class Action { Flip, FlipInPlace, FlipIntoFolder, ShowHeaders, ShowHelp, ShowVersion };

    Action action = Action::Flip;
    corvane::FlipDirection direction = corvane::FlipDirection::TopToBottom;
    corvane::FlipOptions options = kDefaultFlipOptions;  // --max-pixels, --strict, --fill-missing
    bool resave = false;  // --resave, or --direction N with N neither 0 nor 1: the file BMPFlip writes
    unsigned jobs = 0;    // files flipped at a time; 0: one per processor available
    std::string inputPath;
    std::string outputPath;
    std::vector<std::string> batchPaths;  // the FILEs of --in-place, --output-dir and --info
    bool json = false;                    // --json: --info as one JSON object a file
    Manners manners;                      // -n, -v, -q
    std::string outputFolder;             // the DIR of --output-dir
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine commandLine;
    std::string error;  // why the arguments were refused, when !ok
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsageLine;
extern const char* const kHelpText;
