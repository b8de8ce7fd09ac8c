#pragma once

#include <cstdint>
#include <string>

#include "input_headers.h"

// Why one file was not flipped.
enum class Failure {
    CannotRead,           // the input is not a BMP file the library reads
    CannotWrite,          // the output could not be written completely
    CannotCopyInput,      // a pipe or standard input could not be copied to a temporary file
    InputInOutputFolder,  // --output-dir would replace the input by its own mirror
    WrittenTwice,         // an earlier file of the same batch writes the same output
    NamedTwice,           // the same file was named earlier in the same batch
};

// A failed file: its exit status and the whole line bmpflip prints on standard error.
struct FlipFailure {
    int exitStatus = 0;
    std::string message;
};

// Every failure's message is made here: "bmpflip: WHAT: PATH", and ": REASON" after it when the
// reason is known. `shownPath` is a name already quoted (QuoteName) or a stream's name.
FlipFailure ReportFailure(Failure failure, const std::string& shownPath, const std::string& reason = "");
FlipFailure ReportPictureTooLarge(const InputHeaders& headers, std::uint64_t maxPixels, const std::string& shownPath);
