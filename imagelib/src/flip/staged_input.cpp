/*
 * Copies an input into an unnamed scratch file before it is flipped in place, and writes that copy
 * back over the file when the flip must be undone. StageInput tells two failures apart: readFailed
 * when the input cannot be read, and a nonzero copyError when no copy can be made.
 */
#include "staged_input.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "allocation.h"
#include "block_sizes.h"
#include "byte_io.h"
#include "length_reservation.h"
#include "positioned_io.h"
#include "scratch_file.h"
#include "stream.h"

namespace corvane {

namespace {

StagedInput NoCopy(int errorNumber) {
    StagedInput staged;
    staged.copyError = errorNumber != 0 ? errorNumber : EIO;
    return staged;
}

}  // namespace

StagedInput StageInput(std::FILE* input, std::uint64_t length) {
    // A copy beyond the process's file-size limit would end it (SIGXFSZ): none is made.
    if (!WithinFileSizeLimit(length)) return NoCopy(EFBIG);
#if defined(_WIN32)
    // The copy could not be put back over a file that fails midway (PutBack): none is made.
    static_cast<void>(input);
    return NoCopy(ENOTSUP);
#endif
    // errno is cleared so that a failed creation reports its own error, or zero, which NoCopy
    // turns into EIO.
    errno = 0;
    FileHandle copy = CreateScratchFile();
    if (!copy) return NoCopy(errno);
    const std::unique_ptr<std::uint8_t[]> block = TryAllocateArray<std::uint8_t>(kStoredFlipBlockBytes);
    if (!block) return NoCopy(ENOMEM);
    StagedInput staged;
    // A failed seek on the input counts as a read failure, so copy and copyError stay empty.
    if (!SeekTo(input, 0)) {
        staged.readFailed = true;
        return staged;
    }
    UseLargeStreamBuffer(copy.get());
    for (std::uint64_t copied = 0; copied < length;) {
        const auto count = static_cast<std::size_t>(std::min(length - copied, kStoredFlipBlockBytes));
        if (ReadAvailable(block.get(), count, input) != count) {
            staged.readFailed = true;
            return staged;
        }
        errno = 0;
        if (std::fwrite(block.get(), 1, count, copy.get()) != count) return NoCopy(errno);
        copied += count;
    }
    errno = 0;
    // Buffered bytes must reach the scratch file, and its position must return to the start,
    // before the reader takes it as its source.
    if (std::fflush(copy.get()) != 0 || !SeekTo(copy.get(), 0)) return NoCopy(errno);
    staged.copy = std::move(copy);
    return staged;
}

#if defined(_WIN32)
bool PutBack(const StagedInput&, std::FILE*, std::uint64_t) { return false; }
#else
bool PutBack(const StagedInput& staged, std::FILE* target, std::uint64_t length) {
    const std::unique_ptr<std::uint8_t[]> block = TryAllocateArray<std::uint8_t>(kStoredFlipBlockBytes);
    const int descriptor = fileno(target);
    if (!staged.copy || !block || descriptor < 0 || !SeekTo(staged.copy.get(), 0)) return false;
    for (std::uint64_t copied = 0; copied < length;) {
        const auto count = static_cast<std::size_t>(std::min(length - copied, kStoredFlipBlockBytes));
        // Writes go by offset on the descriptor, so the target stream's own buffer and position
        // play no part.
        if (ReadAvailable(block.get(), count, staged.copy.get()) != count ||
            !WriteAllAt(descriptor, block.get(), count, copied)) {
            return false;
        }
        copied += count;
    }
    return SetFileLength(descriptor, length);
}
#endif

}  // namespace corvane
