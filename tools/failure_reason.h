#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "input_headers.h"

// Why an input cannot be read: the system's text when it cannot be opened ("No such file or
// directory", "Is a directory"), else what its headers say in the format's words; for headers the
// library accepts, the memory the pixels need.
std::string ReadFailureReason(const InputHeaders& headers);

// Why an output cannot be written, as far as the file system tells before writing: a missing
// folder, a folder in the way, no permission, no space for `bytesNeeded`. Empty when none applies.
std::string WriteFailureReason(const std::filesystem::path& output, std::uint64_t bytesNeeded);
