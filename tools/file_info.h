#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvane/exact_flip.h>
#include <corvane/file_check.h>

#include "messages.h"

// What --info learns of a file, and the ways it is shown: a block of lines, or one JSON object a
// line (--json).

struct FileInfo {
    std::string path;                    // as the user gave it ("-": standard input)
    std::string shownName;               // as messages show it (QuoteName, or "standard input")
    std::optional<FlipFailure> failure;  // the file cannot be opened, or holds no BMP headers
    corvane::FileCheck check;            // the headers, and what --resave (BMPFlip) takes
    corvane::ExactLayout layout;         // the layout as the exact flip reads it
    bool headsOnly = false;              // a stream read up to its pixels: its rows are not known
};

// Reads the headers and layout of the file at `path` (UTF-8; "-" reads standard input), never its
// pixels. What is not a BMP file (no "BM" signature, fewer bytes than the headers take) is a
// failure, as a flip refuses it.
FileInfo ReadFileInfo(const std::string& path);

// What a flip with the tool's settings would make of the file: "flips", "refused: REASON", or the
// rows a file cut short lacks ("flips: cut short: 3 of 10 rows missing, filled in (--fill-missing)").
struct InfoSettings {
    corvane::FlipOptions options;
    bool resave = false;
};

struct Verdict {
    bool flips = false;
    std::string text;
};

Verdict JudgeFile(const FileInfo& info, const InfoSettings& settings);

// The block of lines: header fields, layout, and the verdict; `named` puts the file's name first
// ("file: a.bmp"), as a listing of several files does.
std::string InfoText(const FileInfo& info, const InfoSettings& settings, bool named);

// One JSON object on one line, ending in a line end.
std::string InfoJson(const FileInfo& info, const InfoSettings& settings);

// Shows each file in turn on standard output (a failure's message also on standard error) and
// answers the exit status: 0 when every file was shown, else the highest status of a failed file.
struct InfoRequest {
    std::vector<std::string> paths;
    bool json = false;
    InfoSettings settings;
};

int ShowFileInfo(const InfoRequest& request);

// A failure's message without the tool's name and line end: "cannot open file: a.bmp: REASON".
std::string ErrorOfFailure(const FlipFailure& failure);
