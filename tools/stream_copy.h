#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>

enum class CopyResult { Copied, ReadFailed, WriteFailed };

inline constexpr std::uint64_t kWholeStream = std::numeric_limits<std::uint64_t>::max();

// Copies from `from` to `to` until `from` ends or `limit` bytes were copied, adding the bytes
// copied to `copied`.
CopyResult CopyStream(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied);
