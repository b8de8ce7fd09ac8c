#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <corvane/file_report.h>

namespace corvane {

// Parts of a report in the words both its forms use.
std::string HeaderKind(const ExactLayout& layout);       // "40 bytes, Windows 3.x"
std::string CompressionName(std::uint32_t compression);  // "RLE8 (1)"

// The resolution an info header of 32 bytes or more gives, and the colours used one of 36 or more
// gives; none for shorter headers.
std::optional<std::pair<std::int32_t, std::int32_t>> Resolution(const FileReport& report);
std::optional<std::uint32_t> ColoursUsed(const FileReport& report);

// Where a colour profile starts in the file (its offset is stored from the info header's start).
std::uint64_t ProfileFileOffset(const ExactLayout& layout);

}  // namespace corvane
