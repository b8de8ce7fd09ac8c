#pragma once

#include <cstdint>
#include <cstdio>

namespace corvane {

// Copies `length` bytes of `input` from `offset` to `target`, a block at a time. False when a read
// fails or comes up short (`readFailed` set) or a write fails, with errno as the failing call left
// it (ENOMEM when no block could be had).
bool CopyBytes(std::FILE* input, std::uint64_t offset, std::uint64_t length, std::FILE* target, bool& readFailed);

}  // namespace corvane
