#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "failure_message.h"
#include "input_headers.h"

// Rows the headers promise that the file does not hold completely, worked out from the headers and
// the file's length; 0 for a complete file, a refused one, or one whose length is unknown.
std::uint64_t MissingRows(const InputHeaders& headers);

// What becomes of an input cut short in its rows: the library fills the missing rows in, so it is
// flipped with a warning, or refused when the user asked for whole files only.
struct CutShortVerdict {
    std::optional<FlipFailure> refusal;  // with --strict
    std::string warning;                 // the line for standard error once the flip is done
};

CutShortVerdict JudgeCutShort(const std::filesystem::path& input, const std::string& shownInput, bool refuse);
