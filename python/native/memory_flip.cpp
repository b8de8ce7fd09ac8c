#include "memory_flip.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <corvane/exact_flip.h>

namespace corvane_python {

namespace {

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// The block open_memstream writes to; it is the caller's to free once the stream is closed.
class GrowingBlock {
public:
    GrowingBlock() : stream(open_memstream(&block, &size)) {}
    ~GrowingBlock() {
        stream.reset();
        std::free(block);
    }
    GrowingBlock(const GrowingBlock&) = delete;
    GrowingBlock& operator=(const GrowingBlock&) = delete;

    std::FILE* Get() const { return stream.get(); }
    // Closes the stream, which publishes the block's final size; false when that fails.
    bool Close() { return std::fclose(stream.release()) == 0; }
    // The block and its size, the caller's from now on.
    std::unique_ptr<char, BlockFreer> Take(std::size_t& length) {
        length = size;
        return std::unique_ptr<char, BlockFreer>(std::exchange(block, nullptr));
    }

private:
    char* block = nullptr;
    std::size_t size = 0;
    Stream stream;
};

corvane::FlipResult SystemFailure(corvane::FlipOutcome outcome, int errorNumber) {
    corvane::FlipResult result;
    result.outcome = outcome;
    result.systemError = errorNumber;
    result.reason = std::strerror(errorNumber);
    return result;
}

}  // namespace

MemoryFlip FlipInMemory(const std::uint8_t* data, std::size_t size, corvane::FlipDirection direction, bool exact,
                        const corvane::FlipOptions& options) {
    static std::uint8_t noBytes = 0;  // fmemopen takes no null buffer, even for no bytes
    void* buffer = size == 0 ? &noBytes : const_cast<std::uint8_t*>(data);
    MemoryFlip flip;
    errno = 0;
    const Stream input(fmemopen(buffer, size, "rb"));
    if (!input) {
        flip.result = SystemFailure(corvane::FlipOutcome::InputRefused, errno != 0 ? errno : ENOMEM);
        return flip;
    }
    GrowingBlock output;
    if (output.Get() == nullptr) {
        flip.result = SystemFailure(corvane::FlipOutcome::OutputFailed, errno != 0 ? errno : ENOMEM);
        return flip;
    }
    flip.result = exact ? corvane::FlipStreamExactly(input.get(), size, output.Get(), direction, options)
                        : corvane::FlipStream(input.get(), size, output.Get(), direction, options);
    if (!flip.result) return flip;
    errno = 0;
    if (!output.Close()) {
        flip.result = SystemFailure(corvane::FlipOutcome::OutputFailed, errno != 0 ? errno : ENOMEM);
        return flip;
    }
    flip.bytes = output.Take(flip.size);
    return flip;
}

}  // namespace corvane_python
