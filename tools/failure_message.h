#pragma once

#include <cstdint>
#include <string>

#include "picture_size.h"

// Why one file was not flipped.
enum class Failure {
    CannotRead,           // the input is not a BMP file the library reads
    CannotWrite,          // the output could not be written completely
    CannotCopyInput,      // a pipe or standard input could not be copied to a temporary file
    InputInOutputFolder,  // --output-dir would replace the input by its own mirror
    WrittenTwice,         // an earlier file of the same batch writes the same output
};

// A failed file: its exit status and the whole line bmpflip prints on standard error.
struct FlipFailure {
    int exitStatus = 0;
    std::string message;
};

// Every failure's message is made here, so that a reason can be added in one place.
FlipFailure ReportFailure(Failure failure, const std::string& shownPath);
FlipFailure ReportPictureTooLarge(const PictureSize& size, std::uint64_t maxPixels, const std::string& shownPath);
