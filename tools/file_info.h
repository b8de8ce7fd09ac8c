#pragma once

#include <string>
#include <vector>

#include <corvane/flip.h>

// --info: each file's headers and layout as the library reports them, never its pixels, shown as a
// block of lines or one JSON object a line (--json), with the verdict of a flip with the tool's
// settings: "flips", "refused: REASON", or the rows a file cut short lacks ("flips: cut short: 3 of
// 10 rows missing, filled in (--fill-missing)").

struct InfoSettings {
    corvane::FlipOptions options;
    bool resave = false;
};

struct InfoRequest {
    std::vector<std::string> paths;  // "-": standard input
    bool json = false;
    InfoSettings settings;
};

// Shows each file in turn on standard output (a failure's message also on standard error) and
// answers the exit status: 0 when every file was shown, else the highest status of a failed file.
int ShowFileInfo(const InfoRequest& request);
