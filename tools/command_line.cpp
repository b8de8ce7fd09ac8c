/*
 * Turns bmpflip's argument list into a CommandLine, or into a message saying why it was refused,
 * and holds the usage and help texts. SplitAttachedValues first rewrites attached values and
 * bundled letter flags as separate arguments. ParseCommandLine then walks them once: options go
 * into the CommandLine or a private Flags record, and everything else is collected as a path. The
 * action is chosen only after the walk, in this order: help, version, --info, a batch, or the
 * two-path flip. The first problem found ends parsing with a refusal.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "messages.h"

// Printed by main below each argument error and above the help text.
const char* const kUsageLine =
    "usage: bmpflip [--vertical | --horizontal | --both | --direction N] [--resave]\n"
    "               [--max-pixels N] [--fill-missing | --strict] [-n] [-v] [-q]\n"
    "               INPUT OUTPUT\n"
    "       bmpflip [--vertical | --horizontal | --both | --direction N] [--resave]\n"
    "               [--max-pixels N] [--fill-missing | --strict] [-j N]\n"
    "               [-n] [-v] [-q] --in-place FILE... | --output-dir DIR FILE...\n"
    "       bmpflip --info [--json] FILE...";

const char* const kHelpText =
    "Turn BMP pictures upside down or mirror them left to right, or show what a\n"
    "BMP file holds. Nothing but the order of the pixels changes: colours, colour\n"
    "table, resolution and everything else in the file stay exactly as they were.\n"
    "Every kind of BMP file is taken, compressed ones (RLE) included.\n"
    "\n"
    "Which way:\n"
    "  --vertical        turn the picture upside down (top row to the bottom); the\n"
    "                    default\n"
    "  --horizontal      mirror the picture left to right\n"
    "  --both            both at once: turn the picture half a turn\n"
    "  --direction N     0 as --vertical, 1 as --horizontal; any other number makes\n"
    "                    an unmirrored copy, written as --resave writes it\n"
    "\n"
    "How:\n"
    "  --resave          write the picture out anew (standard headers, full colour\n"
    "                    table) instead of keeping the file's own bytes; takes only\n"
    "                    uncompressed files of 1 to 32 bits stored bottom-up\n"
    "  --max-pixels N    refuse pictures larger than N pixels (width x height);\n"
    "                    0: no limit. By default only pictures that must be held in\n"
    "                    memory whole, and run-length ones, are refused beyond\n"
    "                    268435456 pixels\n"
    "  --fill-missing    flip a file that was cut short, filling in the rows it\n"
    "                    lacks (with a warning); by default such a file is refused\n"
    "  --strict          refuse a file cut short (the default; the later of\n"
    "                    --strict and --fill-missing counts)\n"
    "\n"
    "Where to:\n"
    "  --in-place        replace each FILE by its flipped picture\n"
    "  --output-dir DIR  write each FILE's flipped picture into the existing folder\n"
    "                    DIR, under the FILE's own name\n"
    "  -n, --no-clobber  never replace an existing OUTPUT: keep it and say so (the\n"
    "                    exit status stays 0); not with --in-place\n"
    "  -j, --jobs N      flip N FILEs at a time (default: one per processor; at most\n"
    "                    4 per processor)\n"
    "\n"
    "What to say:\n"
    "  -v, --verbose     name each file written\n"
    "  -q, --quiet       no warnings or notes; errors are still shown\n"
    "  --info FILE...    show each FILE's headers, one field a line, and whether it\n"
    "                    can be flipped (- reads standard input); writes nothing\n"
    "  --json            with --info: one JSON object a line for each FILE\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "\n"
    "INPUT - reads standard input; OUTPUT - writes standard output (not when it is\n"
    "a terminal). OUTPUT may be INPUT itself, or a folder: then FOLDER/NAME is\n"
    "written, NAME being INPUT's name. An OUTPUT is replaced only once the whole\n"
    "new picture is written. Give one direction: --vertical, --horizontal, --both\n"
    "and --direction that contradict each other are refused.\n"
    "\n"
    "With several FILEs, one that fails is reported and the others are still\n"
    "flipped; on a terminal a progress line counts the FILEs done. Ctrl-C (or\n"
    "SIGTERM, SIGHUP) lets the files being written finish, says how many were\n"
    "written, and stops. Names are quoted in messages as the shell needs them,\n"
    "as in 'a b.bmp'.\n"
    "\n"
    "Exit status: 0 done; 1 a FILE cannot be read, is not a BMP file, is too large\n"
    "or is cut short; 2 wrong arguments (or OUTPUT - on a terminal); 3 an OUTPUT\n"
    "cannot be written, or a FILE would overwrite another of the batch or itself.\n"
    "With several FILEs, the highest status of any. Piped into a reader that stops\n"
    "early (head), bmpflip ends quietly, as other filters do.\n";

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
    // When QuoteName leaves the text unchanged, quotes are added anyway so the argument stands out
    // in the message: -x is shown as '-x'.
    const std::string quoted = QuoteName(argument);
    return quoted == argument ? "'" + argument + "'" : quoted;
}

// A default ParsedCommandLine has ok false, so only the message needs setting.
ParsedCommandLine Refuse(std::string error) {
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

// Only these options read the next argument as their value. --info is not among them because its
// FILEs are plain paths, although SplitAttachedValues still splits --info=FILE.
bool TakesValue(const std::string& option) {
    return option == "--direction" || option == "--max-pixels" || option == "--jobs" || option == "-j" ||
           option == "--output-dir";
}

// "-nv" as "-n -v": letters of options that take no value, after one dash.
bool IsBundleOfFlags(const std::string& argument) {
    // The length test keeps single flags such as -n unchanged. "-nz" is not a bundle because z is
    // not a flag letter; it stays whole and is refused as unknown.
    return argument.size() > 2 && argument[0] == '-' && argument.find_first_not_of("nvqhV", 1) == std::string::npos;
}

// "--jobs=4" and "-j4" as "--jobs 4" and "-j 4", "--info=FILE" as "--info FILE", "-nv" as
// "-n -v"; nothing is split after "--".
std::vector<std::string> SplitAttachedValues(const std::vector<std::string>& arguments) {
    std::vector<std::string> split;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        // Only value-taking options are split at '=', so "--verbose=1" stays whole and is refused
        // as unknown.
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
        // The flag is set after the argument is handled, so "--" itself is passed on and also ends
        // options in ParseCommandLine; any later "--" is a path.
        optionsEnded = optionsEnded || argument == "--";
    }
    return split;
}

// Choices that only steer the final action and are not passed on in the CommandLine.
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
    // The first direction is stored. `given` is kept as text so that a repeat can be compared with
    // it, and a conflict can be named as the user wrote it.
    if (flags.directionGiven.empty()) {
        flags.directionGiven = given;
        commandLine.direction = direction;
        return std::nullopt;
    }
    // Repeating the same option text is accepted: "--vertical --vertical" passes. "--direction 0
    // --vertical" is refused because the texts differ, even though both mean top to bottom.
    if (flags.directionGiven == given) return std::nullopt;
    return flags.directionGiven + " and " + given + " conflict: give one direction";
}

// Stores the value of an option that takes one; the complaint when the value does not fit.
std::optional<std::string> StoreValue(const std::string& option, const std::string& value, CommandLine& commandLine,
                                      Flags& flags) {
    if (option == "--direction") {
        int direction = 0;
        if (!ParseInteger(value, direction)) return "--direction needs a whole number, not " + ShownArgument(value);
        // The number is rebuilt with to_string, so "--direction 007" and "--direction 7" count as
        // the same choice.
        return StoreDirection("--direction " + std::to_string(direction), corvane::DirectionOfNumber(direction),
                              commandLine, flags);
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
        // 0 parses but fails the check. The 0 that means one job per processor is only the default
        // left when -j is absent.
        if (ParseInteger(value, commandLine.jobs) && commandLine.jobs > 0) return std::nullopt;
        return option + " needs a count of files of 1 or more, not " + ShownArgument(value);
    }
    // --output-dir
    if (value.empty()) return "--output-dir needs a folder";
    // Naming the folder also sets the action at once; AcceptPaths reads that action to know the
    // command is a batch.
    commandLine.outputFolder = value;
    commandLine.action = CommandLine::Action::FlipIntoFolder;
    return std::nullopt;
}

// The direction an option without a value names.
std::optional<corvane::FlipDirection> NamedDirection(const std::string& option) {
    if (option == "--vertical") return corvane::FlipDirection::TopToBottom;
    if (option == "--horizontal") return corvane::FlipDirection::LeftToRight;
    if (option == "--both") return corvane::FlipDirection::Both;
    return std::nullopt;
}

// Called only for options TakesValue accepts, so the last return covers -j and --jobs alone.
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
    // --strict and --fill-missing write the same field, so whichever comes later on the line wins.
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

// ok is set to true only here; every other result comes from Refuse.
ParsedCommandLine Accept(const CommandLine& commandLine) {
    ParsedCommandLine parsed;
    parsed.ok = true;
    parsed.commandLine = commandLine;
    return parsed;
}

ParsedCommandLine AcceptBatch(CommandLine commandLine, const Flags& flags, std::vector<std::string> paths) {
    const bool intoFolder = commandLine.action == CommandLine::Action::FlipIntoFolder;
    // The option conflicts are checked before the paths, so they are reported even when no FILE is
    // given.
    if (flags.inPlace && intoFolder) return Refuse("--in-place and --output-dir exclude each other");
    if (flags.inPlace && commandLine.manners.noClobber)
        return Refuse("--no-clobber would keep every file --in-place replaces");
    if (paths.empty())
        return Refuse(intoFolder ? "--output-dir needs at least one FILE" : "--in-place needs at least one FILE");
    // A single "-" among the FILEs refuses the whole batch, since standard input can be neither
    // replaced nor named inside a folder.
    if (std::find(paths.begin(), paths.end(), "-") != paths.end()) {
        return Refuse("- (standard input) cannot be flipped with --in-place or --output-dir");
    }
    // StoreValue already set FlipIntoFolder; only --in-place still needs its action set here.
    if (flags.inPlace) commandLine.action = CommandLine::Action::FlipInPlace;
    commandLine.batchPaths = std::move(paths);
    return Accept(commandLine);
}

ParsedCommandLine AcceptPaths(CommandLine commandLine, const Flags& flags, std::vector<std::string> paths) {
    const bool batch = flags.inPlace || commandLine.action == CommandLine::Action::FlipIntoFolder;
    // --info takes precedence over the flip forms but still refuses the batch options. An empty
    // FILE name refuses the whole list.
    if (flags.showHeaders) {
        if (batch) return Refuse("--info takes neither --in-place nor --output-dir");
        if (paths.empty() || std::find(paths.begin(), paths.end(), "") != paths.end())
            return Refuse("--info needs a FILE");
        commandLine.action = CommandLine::Action::ShowHeaders;
        commandLine.batchPaths = std::move(paths);
        return Accept(commandLine);
    }
    // --json is checked only after --info is known to be absent.
    if (commandLine.json) return Refuse("--json goes with --info");
    if (batch) return AcceptBatch(std::move(commandLine), flags, std::move(paths));
    // Without a batch option exactly two paths are taken: one path gives "INPUT and OUTPUT are
    // needed", and three or more give "too many arguments".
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
        // An argument is a path once options have ended, when it is empty, when it is "-", or when
        // it does not start with a dash.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (TakesValue(argument)) {
            // A value-taking option as the last argument is refused with a message naming what it
            // needs. Otherwise the next argument is consumed whatever it is, so "--output-dir -x"
            // takes -x as the folder.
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
    // Help takes precedence over version, and both skip the path checks, so "bmpflip -h x" prints
    // help. An option refused during the walk has already ended parsing before this point.
    if (flags.showHelp)
        commandLine.action = CommandLine::Action::ShowHelp;
    else if (flags.showVersion)
        commandLine.action = CommandLine::Action::ShowVersion;
    else
        return AcceptPaths(std::move(commandLine), flags, std::move(paths));
    return Accept(commandLine);
}
