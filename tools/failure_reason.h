#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "input_headers.h"

// Why an input cannot be read: the system's text when it cannot be opened ("No such file or
// directory", "Is a directory"), else what its headers say in the format's words; for headers the
// library accepts, the memory the pixels need.
std::string ReadFailureReason(const InputHeaders& headers);

// The system's text for an error number ("No space left on device").
std::string SystemReason(int errorNumber);

// Why the mirror of a picture of this layout cannot be written at all: a BMP file's size fields
// hold 4 GiB at most. Empty for a picture whose mirror fits.
std::string OversizeReason(const corvane::StoredLayout& layout);

// Why an output cannot be written, as far as the file system tells before writing: a missing
// folder, a folder in the way, no permission, no space for `bytesNeeded`. Empty when none applies.
std::string WriteFailureReason(const std::filesystem::path& output, std::uint64_t bytesNeeded);
