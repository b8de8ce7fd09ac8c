#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>

enum class CopyResult { Copied, ReadFailed, WriteFailed };

inline constexpr std::uint64_t kWholeStream = std::numeric_limits<std::uint64_t>::max();

// Copies from `from` to `to` until `from` ends or `limit` bytes were copied, adding the bytes
// copied to `copied`. A failed read or write leaves the system's error number in `errorNumber`.
// Reads ask for no more than `limit`, so an unbuffered `from` gives up no byte beyond it.
CopyResult CopyStream(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied, int& errorNumber);
