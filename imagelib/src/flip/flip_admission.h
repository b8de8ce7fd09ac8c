#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/flip.h>

namespace corvane {

// The flip's own refusals of a picture whose headers the library accepts, checked before any row is
// read: the options' pixel limits (`heldWhole` when the picture would be held in memory whole),
// a mirror too large for a BMP file (the input's fault: no BMP file holds such a picture), and, when the options ask, a file cut short. Answers Flipped
// when the flip may go on; else the outcome with its refusal and reason.
FlipResult Admit(const StoredLayout& layout, std::uint64_t missingRows, const FlipOptions& options, bool heldWhole);

// The smaller of two limits, 0 standing for none.
std::uint64_t TighterLimit(std::uint64_t first, std::uint64_t second);

// "the mirror would take N bytes, and a BMP file holds at most 4 GiB"; none: more than 2^64.
std::string DescribeOversize(std::optional<std::uint64_t> writtenBytes);

// "W x H pixels exceeds the limit of N".
std::string DescribePixelLimit(const StoredLayout& layout, std::uint64_t limit);

}  // namespace corvane
