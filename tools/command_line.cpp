#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "messages.h"

const char* const kUsageLine =
    "usage: bmpflip [--vertical | --horizontal | --direction N] [--resave]\n"
    "               [--max-pixels N] [--fill-missing | --strict] [-n] [-v] [-q]\n"
    "               INPUT OUTPUT\n"
    "       bmpflip [--vertical | --horizontal | --direction N] [--resave]\n"
    "               [--max-pixels N] [--fill-missing | --strict] [-j N] [-n] [-v] [-q]\n"
    "               --in-place FILE... | --output-dir DIR FILE...\n"
    "       bmpflip --info [--json] FILE...";

const char* const kHelpText =
    "Mirror BMP files top-to-bottom or left-to-right, or show a file's headers.\n"
    "The mirror keeps every byte of the file but the order of its pixels: headers,\n"
    "colour table, masks, what lies after the pixels. Every layout is taken: 1 to 64\n"
    "bits, bit fields, rows stored top-down, OS/2 headers, and RLE8 and RLE4 rows,\n"
    "which are encoded again.\n"
    "\n"
    "Options:\n"
    "  --vertical        mirror top-to-bottom (the default)\n"
    "  --horizontal      mirror left-to-right\n"
    "  --direction N     0 top-to-bottom, 1 left-to-right; any other value copies\n"
    "                    the picture unmirrored as BMPFlip does (implies --resave)\n"
    "  --resave          write what BMPFlip writes instead: the picture saved again\n"
    "                    by the library (its whole colour table, its own headers)\n"
    "  --max-pixels N    refuse pictures of more than N pixels; 0 means no limit.\n"
    "                    Without it, files that do not hold all their rows (read\n"
    "                    into memory whole) are refused beyond 268435456 pixels\n"
    "  --fill-missing    flip a file cut short (missing rows) with its missing rows\n"
    "                    filled in, and a warning, instead of refusing it\n"
    "  --strict          refuse files cut short: the default (of --strict and\n"
    "                    --fill-missing, the last one given counts)\n"
    "  --in-place        replace each FILE by its mirror\n"
    "  --output-dir DIR  write the mirror of each FILE to the existing folder DIR,\n"
    "                    under the FILE's own name\n"
    "  -j, --jobs N      flip N FILEs at a time (default: one per processor available;\n"
    "                    at most 4 per processor, a larger N is lowered with a note)\n"
    "  --info FILE...    print the file header and info header of each FILE (- for\n"
    "                    standard input), one field a line with its value in\n"
    "                    decimal, then its layout and whether the flip and\n"
    "                    --resave take it; a file that is not a BMP file is refused\n"
    "  --json            with --info, one JSON object a line for each FILE\n"
    "  -n, --no-clobber  keep an OUTPUT that already exists (said so on standard\n"
    "                    error; the exit status stays 0); not with --in-place\n"
    "  -v, --verbose     name each file written\n"
    "  -q, --quiet       show no warnings (errors are still shown)\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "\n"
    "INPUT - reads standard input, OUTPUT - writes standard output (refused when it\n"
    "is a terminal). OUTPUT that names a folder writes FOLDER/NAME, NAME the INPUT's\n"
    "own. Give one direction: --vertical, --horizontal and --direction contradicting\n"
    "each other are refused. INPUT and OUTPUT may name the same file. OUTPUT is replaced only\n"
    "when the whole mirrored file was written (a pipe, a device, or a file in a\n"
    "folder that allows no temporary file is written in place instead). A file cut\n"
    "short, or standard input that ends early, is refused and nothing is written:\n"
    "its headers alone would decide how large the mirror becomes. --fill-missing\n"
    "flips it with the missing rows filled in.\n"
    "\n"
    "With --in-place or --output-dir, a FILE that fails is reported and the others\n"
    "are still flipped. On a terminal, a progress line counts the FILEs done.\n"
    "SIGINT, SIGTERM and SIGHUP end bmpflip once the flips under way have finished\n"
    "writing their files, and no other flip starts; a batch then says how many FILEs\n"
    "it wrote. Names that the shell would read\n"
    "otherwise are quoted in messages, as in 'a b.bmp' or $'\\033[31mred.bmp'.\n"
    "\n"
    "Exit status: 0 written (or headers shown), 1 INPUT cannot be read as a BMP file,\n"
    "is too large or is cut short (without --fill-missing), 2 bad arguments (or\n"
    "OUTPUT - on a terminal), 3 OUTPUT cannot be written. With several FILEs: 0 when\n"
    "all were written, otherwise the highest status of any FILE; a FILE already in\n"
    "DIR, or a FILE named twice (also through a link) or of the same name as an\n"
    "earlier one, counts as 3. When the reader of standard output goes away, bmpflip\n"
    "ends quietly by SIGPIPE, as filters do.\n";

namespace {

template <typename Integer>
bool ParseInteger(const std::string& text, Integer& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// An argument in single quotes, or quoted as the shell needs it when it holds more than plain text
// (control characters never reach the terminal).
std::string ShownArgument(const std::string& argument) {
    const std::string quoted = QuoteName(argument);
    return quoted == argument ? "'" + argument + "'" : quoted;
}

ParsedCommandLine Refuse(std::string error) {
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

bool TakesValue(const std::string& option) {
    return option == "--direction" || option == "--max-pixels" || option == "--jobs" || option == "-j" ||
           option == "--output-dir";
}

// "-nv" as "-n -v": letters of options that take no value, after one dash.
bool IsBundleOfFlags(const std::string& argument) {
    return argument.size() > 2 && argument[0] == '-' && argument.find_first_not_of("nvqhV", 1) == std::string::npos;
}

// "--jobs=4" and "-j4" as "--jobs 4" and "-j 4", "--info=FILE" as "--info FILE", "-nv" as
// "-n -v"; nothing is split after "--".
std::vector<std::string> SplitAttachedValues(const std::vector<std::string>& arguments) {
    std::vector<std::string> split;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        if (!optionsEnded && argument.starts_with("--") && equals != std::string::npos &&
            (TakesValue(argument.substr(0, equals)) || argument.substr(0, equals) == "--info")) {
            split.push_back(argument.substr(0, equals));
            split.push_back(argument.substr(equals + 1));
        } else if (!optionsEnded && argument.size() > 2 && argument.starts_with("-j")) {
            split.push_back("-j");
            split.push_back(argument.substr(2));
        } else if (!optionsEnded && IsBundleOfFlags(argument)) {
            for (const char letter : argument.substr(1)) split.push_back(std::string("-") + letter);
        } else {
            split.push_back(argument);
        }
        optionsEnded = optionsEnded || argument == "--";
    }
    return split;
}

// --direction N: 0 top-to-bottom, 1 left-to-right, any other value unmirrored, as BMPFlip takes it.
corvane::FlipDirection DirectionOf(int direction) {
    if (direction == 0) return corvane::FlipDirection::TopToBottom;
    if (direction == 1) return corvane::FlipDirection::LeftToRight;
    return corvane::FlipDirection::Unmirrored;
}

struct Flags {
    bool showHelp = false;
    bool showVersion = false;
    bool showHeaders = false;
    bool inPlace = false;
    std::string directionGiven;  // the first direction option, as given ("--direction 1")
};

// One direction only: a second option that names another ("--vertical --horizontal", "--direction"
// with either, "--direction 0 --direction 1") is refused rather than silently outvoting the first.
std::optional<std::string> StoreDirection(const std::string& given, corvane::FlipDirection direction,
                                          CommandLine& commandLine, Flags& flags) {
    if (flags.directionGiven.empty()) {
        flags.directionGiven = given;
        commandLine.direction = direction;
        return std::nullopt;
    }
    if (flags.directionGiven == given) return std::nullopt;
    return flags.directionGiven + " and " + given + " conflict: give one direction";
}

// Stores the value of an option that takes one; the complaint when the value does not fit.
std::optional<std::string> StoreValue(const std::string& option, const std::string& value, CommandLine& commandLine,
                                      Flags& flags) {
    if (option == "--direction") {
        int direction = 0;
        if (!ParseInteger(value, direction)) return "--direction needs a whole number, not " + ShownArgument(value);
        return StoreDirection("--direction " + std::to_string(direction), DirectionOf(direction), commandLine, flags);
    }
    if (option == "--max-pixels") {
        std::uint64_t maxPixels = 0;
        if (!ParseInteger(value, maxPixels)) return "--max-pixels needs a count of pixels, not " + ShownArgument(value);
        // The user's limit holds for every picture, held whole or not.
        commandLine.options.maxPixels = maxPixels;
        commandLine.options.maxPixelsHeldWhole = maxPixels;
        return std::nullopt;
    }
    if (option == "--jobs" || option == "-j") {
        if (ParseInteger(value, commandLine.jobs) && commandLine.jobs > 0) return std::nullopt;
        return option + " needs a count of files of 1 or more, not " + ShownArgument(value);
    }
    // --output-dir
    if (value.empty()) return "--output-dir needs a folder";
    commandLine.outputFolder = value;
    commandLine.action = CommandLine::Action::FlipIntoFolder;
    return std::nullopt;
}

// The direction an option without a value names.
std::optional<corvane::FlipDirection> NamedDirection(const std::string& option) {
    if (option == "--vertical") return corvane::FlipDirection::TopToBottom;
    if (option == "--horizontal") return corvane::FlipDirection::LeftToRight;
    return std::nullopt;
}

const char* MissingValue(const std::string& option) {
    if (option == "--direction") return "--direction needs a whole number";
    if (option == "--max-pixels") return "--max-pixels needs a count of pixels";
    if (option == "--output-dir") return "--output-dir needs a folder";
    return "-j and --jobs need a count of files";
}

// Takes -n, -v and -q; false for another option.
bool StoreManner(const std::string& option, Manners& manners) {
    if (option == "--no-clobber" || option == "-n")
        manners.noClobber = true;
    else if (option == "--verbose" || option == "-v")
        manners.verbose = true;
    else if (option == "--quiet" || option == "-q")
        manners.quiet = true;
    else
        return false;
    return true;
}

// Takes an option without a value; false for one bmpflip does not know.
bool StoreFlag(const std::string& option, CommandLine& commandLine, Flags& flags) {
    if (StoreManner(option, commandLine.manners)) return true;
    if (option == "--help" || option == "-h")
        flags.showHelp = true;
    else if (option == "--version" || option == "-V")
        flags.showVersion = true;
    else if (option == "--info")
        flags.showHeaders = true;
    else if (option == "--json")
        commandLine.json = true;
    else if (option == "--in-place")
        flags.inPlace = true;
    else if (option == "--resave")
        commandLine.resave = true;
    else if (option == "--strict")
        commandLine.options.refuseCutShort = true;
    else if (option == "--fill-missing")
        commandLine.options.refuseCutShort = false;
    else
        return false;
    return true;
}

ParsedCommandLine Accept(const CommandLine& commandLine) {
    ParsedCommandLine parsed;
    parsed.ok = true;
    parsed.commandLine = commandLine;
    return parsed;
}

ParsedCommandLine AcceptBatch(CommandLine commandLine, const Flags& flags, std::vector<std::string> paths) {
    const bool intoFolder = commandLine.action == CommandLine::Action::FlipIntoFolder;
    if (flags.inPlace && intoFolder) return Refuse("--in-place and --output-dir exclude each other");
    if (flags.inPlace && commandLine.manners.noClobber)
        return Refuse("--no-clobber would keep every file --in-place replaces");
    if (paths.empty())
        return Refuse(intoFolder ? "--output-dir needs at least one FILE" : "--in-place needs at least one FILE");
    if (std::find(paths.begin(), paths.end(), "-") != paths.end()) {
        return Refuse("- (standard input) cannot be flipped with --in-place or --output-dir");
    }
    if (flags.inPlace) commandLine.action = CommandLine::Action::FlipInPlace;
    commandLine.batchPaths = std::move(paths);
    return Accept(commandLine);
}

ParsedCommandLine AcceptPaths(CommandLine commandLine, const Flags& flags, std::vector<std::string> paths) {
    const bool batch = flags.inPlace || commandLine.action == CommandLine::Action::FlipIntoFolder;
    if (flags.showHeaders) {
        if (batch) return Refuse("--info takes neither --in-place nor --output-dir");
        if (paths.empty() || std::find(paths.begin(), paths.end(), "") != paths.end())
            return Refuse("--info needs a FILE");
        commandLine.action = CommandLine::Action::ShowHeaders;
        commandLine.batchPaths = std::move(paths);
        return Accept(commandLine);
    }
    if (commandLine.json) return Refuse("--json goes with --info");
    if (batch) return AcceptBatch(std::move(commandLine), flags, std::move(paths));
    if (paths.size() != 2) return Refuse(paths.size() < 2 ? "INPUT and OUTPUT are needed" : "too many arguments");
    commandLine.inputPath = paths[0];
    commandLine.outputPath = paths[1];
    return Accept(commandLine);
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& givenArguments) {
    const std::vector<std::string> arguments = SplitAttachedValues(givenArguments);
    CommandLine commandLine;
    Flags flags;
    std::vector<std::string> paths;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (TakesValue(argument)) {
            if (index + 1 >= arguments.size()) return Refuse(MissingValue(argument));
            if (auto complaint = StoreValue(argument, arguments[++index], commandLine, flags))
                return Refuse(*complaint);
        } else if (const auto direction = NamedDirection(argument)) {
            if (auto complaint = StoreDirection(argument, *direction, commandLine, flags)) return Refuse(*complaint);
        } else if (!StoreFlag(argument, commandLine, flags)) {
            return Refuse("unknown option " + ShownArgument(argument));
        }
    }
    // An unmirrored copy is what BMPFlip makes of any other direction: a re-saved file.
    if (commandLine.direction == corvane::FlipDirection::Unmirrored) commandLine.resave = true;
    if (flags.showHelp)
        commandLine.action = CommandLine::Action::ShowHelp;
    else if (flags.showVersion)
        commandLine.action = CommandLine::Action::ShowVersion;
    else
        return AcceptPaths(std::move(commandLine), flags, std::move(paths));
    return Accept(commandLine);
}
