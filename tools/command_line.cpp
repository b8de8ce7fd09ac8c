#include "command_line.h"

#include <charconv>

const char* const kUsageLine =
    "usage: bmpflip [--vertical | --horizontal | --direction N] [--max-pixels N] INPUT OUTPUT\n"
    "       bmpflip --info FILE";

const char* const kHelpText =
    "Mirror a BMP file top-to-bottom or left-to-right, or show its headers.\n"
    "\n"
    "Options:\n"
    "  --vertical       mirror top-to-bottom (the default)\n"
    "  --horizontal     mirror left-to-right\n"
    "  --direction N    pass direction N to BMPFlip: 0 top-to-bottom, 1 left-to-right,\n"
    "                   any other value copies the picture unmirrored\n"
    "  --max-pixels N   refuse pictures of more than N pixels (default 268435456,\n"
    "                   2^28); 0 means no limit\n"
    "  --info FILE      print the file header and info header of FILE, one field a\n"
    "                   line with its value in decimal; the file is not checked\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "INPUT and OUTPUT may name the same file. OUTPUT is replaced only when the whole\n"
    "mirrored file was written.\n"
    "\n"
    "Exit status: 0 written (or headers shown), 1 INPUT cannot be read as a BMP file\n"
    "or is too large (for --info: FILE cannot be opened), 2 bad arguments, 3 OUTPUT\n"
    "cannot be written.\n";

namespace {

template <typename Integer>
bool ParseInteger(const std::string& text, Integer& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

ParsedCommandLine Refuse(std::string error) {
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    bool showHeaders = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            parsed.commandLine.action = CommandLine::Action::ShowHelp;
        } else if (argument == "--version") {
            parsed.commandLine.action = CommandLine::Action::ShowVersion;
        } else if (argument == "--info") {
            showHeaders = true;
        } else if (argument == "--vertical") {
            parsed.commandLine.direction = 0;
        } else if (argument == "--horizontal") {
            parsed.commandLine.direction = 1;
        } else if (argument == "--max-pixels") {
            if (index + 1 >= arguments.size()) return Refuse("--max-pixels needs a count of pixels");
            if (!ParseInteger(arguments[++index], parsed.commandLine.maxPixels)) {
                return Refuse("--max-pixels needs a count of pixels, not '" + arguments[index] + "'");
            }
        } else if (argument == "--direction") {
            if (index + 1 >= arguments.size()) return Refuse("--direction needs a whole number");
            if (!ParseInteger(arguments[++index], parsed.commandLine.direction)) {
                return Refuse("--direction needs a whole number, not '" + arguments[index] + "'");
            }
        } else {
            return Refuse("unknown option '" + argument + "'");
        }
    }
    if (parsed.commandLine.action != CommandLine::Action::Flip) {
        parsed.ok = true;
        return parsed;
    }
    if (showHeaders) {
        if (paths.size() != 1) return Refuse("--info needs exactly one FILE");
        parsed.commandLine.action = CommandLine::Action::ShowHeaders;
        parsed.commandLine.inputPath = paths[0];
        parsed.ok = true;
        return parsed;
    }
    if (paths.size() != 2) return Refuse(paths.size() < 2 ? "INPUT and OUTPUT are needed" : "too many arguments");
    parsed.commandLine.inputPath = paths[0];
    parsed.commandLine.outputPath = paths[1];
    parsed.ok = true;
    return parsed;
}
