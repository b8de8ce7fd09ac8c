#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <corvane/flip.h>

namespace corvane_python {

struct BlockFreer {
    void operator()(char* block) const { std::free(block); }
};

// A flip of bytes held in memory: the library's result and, once flipped, the file it wrote.
struct MemoryFlip {
    corvane::FlipResult result;
    std::unique_ptr<char, BlockFreer> bytes;
    std::size_t size = 0;
};

// Flips the BMP file held in `size` bytes at `data` (exactly, or re-saved by the image library) into a
// block that grows as it is written, through memory streams: no file is created. Bytes the headers
// place beyond `size` are missing, as in a file cut short, and `options` decide as for a file.
MemoryFlip FlipInMemory(const std::uint8_t* data, std::size_t size, corvane::FlipDirection direction, bool exact,
                        const corvane::FlipOptions& options);

}  // namespace corvane_python
