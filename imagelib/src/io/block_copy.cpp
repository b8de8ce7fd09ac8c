/*
 * Streams a byte range of one file into another through a single bounded buffer, which takes the
 * flip's block size as its cap.
 */
#include "block_copy.h"

#include <algorithm>
#include <cerrno>

#include <corvane/stream_reading.h>

#include "allocation.h"
#include "block_sizes.h"
#include "stream.h"

namespace corvane {

bool CopyBytes(std::FILE* input, std::uint64_t offset, std::uint64_t length, std::FILE* target, bool& readFailed) {
    if (length == 0) return true;
    // The buffer is no larger than the copy needs: copying 100 bytes takes a 100-byte block.
    const auto block = TryAllocateArray<std::uint8_t>(std::min(length, kStoredFlipBlockBytes));
    if (!block) {
        errno = ENOMEM;
        return false;
    }
    // A failed seek counts as a read failure: it sets readFailed and answers false.
    if (!SeekTo(input, offset)) return !(readFailed = true);
    for (std::uint64_t done = 0; done < length;) {
        const auto count = static_cast<std::size_t>(std::min(length - done, kStoredFlipBlockBytes));
        if (ReadAvailable(block.get(), count, input) != count) return !(readFailed = true);
        if (std::fwrite(block.get(), 1, count, target) != count) return false;
        done += count;
    }
    return true;
}

}  // namespace corvane
