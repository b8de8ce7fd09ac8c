#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace corvane {

// Where encoded bytes go: counted only, or also written to a stream in order (a pipe will do),
// never more than a set number of them.
class RleSink {
public:
    // Counts only.
    RleSink() = default;
    // Writes to `output`, at most `limit` bytes; Failed() once a write fails or the limit would pass.
    RleSink(std::FILE* output, std::uint64_t limit);

    bool Allocated() const { return output == nullptr || buffer != nullptr; }
    void Put(std::uint8_t first, std::uint8_t second) {
        Put(first);
        Put(second);
    }
    void Put(std::uint8_t byte);
    // Counting only: `bytes` more, without their values.
    bool CountsOnly() const { return output == nullptr; }
    void Add(std::uint64_t bytes) { count += bytes; }
    // Writes what is buffered; false when any write failed.
    bool Flush();
    bool Failed() const { return failed; }
    std::uint64_t Count() const { return count; }

private:
    std::FILE* output = nullptr;
    std::uint64_t limit = 0;
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t buffered = 0;
    std::uint64_t count = 0;
    bool failed = false;
};

}  // namespace corvane
