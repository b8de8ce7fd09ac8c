#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// The stream room: buffering, lengths and offsets of open streams.

namespace corvane {

// A stream buffer large enough that row-sized reads and writes do not each reach the system.
void UseLargeStreamBuffer(std::FILE* file);

// The length of the open stream's file when it is a regular file (which can be read again from any
// place); none for a pipe, a terminal, a device or a stream without a file.
std::optional<std::uint64_t> RegularFileLength(std::FILE* file);

// Whether the stream gives its bytes once: a pipe, a FIFO, a socket or a character device.
bool GivesBytesOnce(std::FILE* file);

// Where writes through `descriptor` begin when they extend a regular file at its end (it appends,
// or stands at the end): the file's length then; none otherwise.
std::optional<std::uint64_t> AppendingEnd(int descriptor);

// The descriptor of the stream's file.
int DescriptorOfStream(std::FILE* file);

// Moves the stream to a byte offset from the start, offsets beyond 2 GiB included.
bool SeekTo(std::FILE* file, std::uint64_t offset);

// The stream's byte offset from the start of its file; none when it cannot be told (a pipe).
std::optional<std::uint64_t> CurrentOffset(std::FILE* file);

}  // namespace corvane
