/*
 * Entry point of the bmpflip tool: it parses the arguments, then prints help or the version,
 * prints one file's headers, or flips one INPUT into one OUTPUT through the library's BMPFlip.
 * Paths arrive as UTF-8 and are converted to the library's 16-bit code units just before the call.
 * A --max-pixels limit is checked first by reading the picture's size, because BMPFlip is called
 * with paths and a direction only. Each outcome ends in one of the exit statuses below.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "CorvaneBMPFlip.h"
#include "command_line.h"
#include "file_handle.h"
#include "header_probes.h"
#include "header_report.h"
#include "picture_size.h"
#include "readable_file.h"
#include "utf8_to_utf16.h"

namespace {

// Exit statuses as the help text lists them; main hands them straight back to the shell.
constexpr int kExitWritten = 0;
constexpr int kExitCannotRead = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitCannotWrite = 3;

// AsFlipPath depends on this: the u16string's buffer is read as BMPFlipChar only because both are
// 16 bits wide.
static_assert(sizeof(BMPFlipChar) == sizeof(char16_t), "BMPFlip takes 16-bit code units");

// Borrows the buffer of `path`, so the string must outlive the BMPFlip call; RunFlip keeps both
// converted paths alive across it.
const BMPFlipChar* AsFlipPath(const std::u16string& path) {
    return reinterpret_cast<const BMPFlipChar*>(path.c_str());
}

// The library itself sets no pixel limit, and the tool cannot reach into it to set one, so the
// tool looks at the picture's size before handing the file over.
bool RefusedAsTooLarge(const CommandLine& commandLine) {
    // A limit of 0 means no limit, so no file is opened for it.
    if (commandLine.maxPixels == 0) return false;
    const auto size = ReadPictureSize(commandLine.inputPath.c_str());
    // A size that cannot be read is not refused here and is left to BMPFlip. Example: with a limit
    // of 1000000, a 2000x600 picture has 1200000 pixels and is refused.
    if (!size || size->Pixels() <= commandLine.maxPixels) return false;
    std::fprintf(stderr, "bmpflip: picture too large: %dx%d pixels exceeds the limit of %llu (see --max-pixels): %s\n",
                 static_cast<int>(size->width), static_cast<int>(size->height),
                 static_cast<unsigned long long>(commandLine.maxPixels), commandLine.inputPath.c_str());
    return true;
}

int RunFlip(const CommandLine& commandLine) {
    const auto input = Utf8ToUtf16(commandLine.inputPath);
    const auto output = Utf8ToUtf16(commandLine.outputPath);
    if (!input || !output) {
        std::fprintf(stderr, "bmpflip: paths must be valid UTF-8\n%s\n", kUsageLine);
        return kExitBadArguments;
    }
    // Refused before anything is handed to the library, with the same status as an unreadable
    // input.
    if (RefusedAsTooLarge(commandLine)) return kExitCannotRead;
    // Only FlipLoadFailed is told apart from success; every other result is reported as OUTPUT not
    // being writable, with status 3.
    switch (BMPFlip(AsFlipPath(*input), AsFlipPath(*output), commandLine.direction)) {
        case FlipFinished:
            return kExitWritten;
        case FlipLoadFailed:
            std::fprintf(stderr, "bmpflip: cannot read BMP file: %s\n", commandLine.inputPath.c_str());
            return kExitCannotRead;
        default:
            std::fprintf(stderr, "bmpflip: cannot write BMP file: %s\n", commandLine.outputPath.c_str());
            return kExitCannotWrite;
    }
}

// A file that cannot be opened reads as bfType 0, but so does one that starts with two zero bytes.
bool CannotOpen(const std::string& path, const corvane::BmpFileHeader& fileHeader) {
    // A nonzero type proves the header was read, so the file is opened a second time only in the
    // ambiguous zero case.
    if (fileHeader.bfType != 0) return false;
    return !corvane::OpenReadableFile(path.c_str());
}

int RunShowHeaders(const CommandLine& commandLine) {
    const std::string& path = commandLine.inputPath;
    const corvane::BmpFileHeader fileHeader = corvane::ReadFileHeader(path.c_str());
    if (CannotOpen(path, fileHeader)) {
        std::fprintf(stderr, "bmpflip: cannot open file: %s\n", path.c_str());
        return kExitCannotRead;
    }
    // The info header is read only once the open check has passed.
    const corvane::BmpInfoHeader infoHeader = corvane::ReadInfoHeader(path.c_str());
    std::fputs(DescribeHeaders(fileHeader, infoHeader).c_str(), stdout);
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    // Skips argv[0], the program name; with argc 0 the range is empty instead of starting past the
    // end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.ok) {
        std::fprintf(stderr, "bmpflip: %s\n%s\n", parsed.error.c_str(), kUsageLine);
        return kExitBadArguments;
    }
    switch (parsed.commandLine.action) {
        case CommandLine::Action::ShowHelp:
            std::printf("%s\n\n%s", kUsageLine, kHelpText);
            return kExitWritten;
        case CommandLine::Action::ShowVersion:
            std::printf("bmpflip %s\n", CORVANE_BMP_FLIP_VERSION);
            return kExitWritten;
        case CommandLine::Action::ShowHeaders:
            return RunShowHeaders(parsed.commandLine);
        case CommandLine::Action::Flip:
            break;
    }
    return RunFlip(parsed.commandLine);
}
