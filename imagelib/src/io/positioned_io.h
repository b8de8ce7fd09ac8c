#pragma once

// Reads and writes of a stream's file at explicit offsets, one system call per block where the
// system has them, without the copy through the stream's buffer that a block of any size not a
// whole number of buffers costs.

#include <cstdint>
#include <cstdio>

namespace corvane {

// How blocks move: at explicit offsets where the system allows, or always through the stream (the
// benchmark of the flip's ways times both).
enum class BlockIo { Positioned, ThroughStream };

// Reads `length` bytes at `offset` of the stream's file; true when all of them arrived. Where the
// file cannot be read so, or such a read fails or comes up short, the bytes are read through the
// stream instead, which then records a failed read in its error indicator as every read of the
// library does (the stream is moved; its buffer is used).
bool ReadAtOffset(std::FILE* file, std::uint64_t offset, std::uint8_t* bytes, std::size_t length,
                  BlockIo way = BlockIo::Positioned);

#if !defined(_WIN32)
// The descriptor of the stream's file where it is a regular file, else -1.
int RegularFileDescriptor(std::FILE* file);

// Reads `length` bytes at `offset`: all of them, or false for a failed read or a file that ends
// before them.
bool ReadAllAt(int descriptor, std::uint8_t* bytes, std::size_t length, std::uint64_t offset);

// Writes `length` bytes at `offset`: all of them, or false with errno telling why.
bool WriteAllAt(int descriptor, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset);
#endif

// Writes blocks one after the other where the stream stands, at explicit offsets into a regular
// file, else through the stream. The stream must not be written otherwise until Finish.
class BlockWriter {
public:
    // Flushes the stream and takes its offset; a stream that cannot be flushed or told is written
    // through the stream, whose next write then fails as it would have.
    explicit BlockWriter(std::FILE* target, BlockIo way = BlockIo::Positioned);

    // All `length` bytes or false, errno telling why.
    bool Write(const std::uint8_t* bytes, std::size_t length);

    // The stream where the blocks end, for the writes that follow; false when it cannot be moved.
    bool Finish();

private:
    std::FILE* stream;
    int descriptor = -1;  // -1: through the stream
    std::uint64_t offset = 0;
};

}  // namespace corvane
