/*
 * Copies a BMP read once from a stream that cannot seek into a scratch file that the flip can
 * later read from any position. StagePipeForResaving checks the headers, writes them into the copy
 * and copies the rows only up to the picture's end, then rewinds the copy. CopyStream, WriteAll,
 * CreateCopy and Rewind each answer false with their failure stored in the StagedPipe. Failed then
 * drops the copy, so a caller finds either a rewound copy or a failure.
 */
#include "pipe_copy.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <corvane/bmp_headers.h>
#include <corvane/file_check.h>
#include <corvane/stream_reading.h>

#include "allocation.h"
#include "block_sizes.h"
#include "flip_results.h"
#include "scratch_file.h"
#include "stream.h"

namespace corvane {

FlipResult CopyFailure(int errorNumber) {
    // A zero error number, from a call that failed without setting errno, is reported as EIO.
    FlipResult result = SystemFailure(FlipOutcome::InputRefused, errorNumber != 0 ? errorNumber : EIO);
    result.temporaryFileFailed = true;
    return result;
}

bool CopyStream(std::FILE* from, std::uint64_t limit, StagedPipe& staged) {
    std::FILE* const to = staged.copy.get();
    const auto block = TryAllocateArray<std::uint8_t>(kStoredFlipBlockBytes);
    if (!block) {
        staged.failure = CopyFailure(ENOMEM);
        return false;
    }
    for (std::uint64_t copied = 0; copied < limit;) {
        // Each read asks for at most one block, and never for more than what remains of the limit.
        const auto wanted = static_cast<std::size_t>(std::min(limit - copied, kStoredFlipBlockBytes));
        // Cleared so that any error seen after the read comes from this read.
        errno = 0;
        const std::size_t got = ReadAvailable(block.get(), wanted, from);
        // A short read without a stream error is the end of the stream, not a failure.
        if (got < wanted && std::ferror(from)) {
            staged.failure = ReadFailure(ErrorOr(EIO), {});
            return false;
        }
        errno = 0;
        if (got > 0 && std::fwrite(block.get(), 1, got, to) != got) {
            staged.failure = CopyFailure(errno);
            return false;
        }
        copied += got;
        staged.bytesRead += got;
        // A short read ends copying with true; the caller compares bytesRead with what it
        // expected.
        if (got < wanted) break;
    }
    return true;
}

bool WriteAll(const void* bytes, std::size_t count, StagedPipe& staged) {
    errno = 0;
    if (std::fwrite(bytes, 1, count, staged.copy.get()) == count) return true;
    staged.failure = CopyFailure(errno);
    return false;
}

bool CreateCopy(StagedPipe& staged) {
    errno = 0;
    // A scratch file already given is kept; a new one is created only when none is there.
    if (!staged.copy) staged.copy = CreateScratchFile();
    if (staged.copy) {
        UseLargeStreamBuffer(staged.copy.get());
        return true;
    }
    staged.failure = CopyFailure(errno);
    return false;
}

bool Rewind(StagedPipe& staged) {
    errno = 0;
    // Buffered bytes are flushed before the seek, so the flip reads the whole copy from its first
    // byte.
    if (std::fflush(staged.copy.get()) == 0 && SeekTo(staged.copy.get(), 0)) return true;
    staged.failure = CopyFailure(errno);
    return false;
}

StagedPipe Failed(StagedPipe staged) {
    staged.copy.reset();
    return staged;
}

namespace {

// A stream that ended before the end of its top row is a file cut short: the copy is checked as the
// flip would check it, and refused with the flip's own reason.
bool AdmitShortCopy(const FlipOptions& options, StagedPipe& staged) {
    const FileCheck check = CheckStream(staged.copy.get());
    if (check.systemError != 0) {
        staged.failure = CopyFailure(check.systemError);
        return false;
    }
    staged.failure = AdmitToFlip(check, options);
    // A FlipResult that converts to true lets the flip go on, as StagePipeForResaving also tests;
    // only then is the copy rewound.
    return static_cast<bool>(staged.failure) && Rewind(staged);
}

}  // namespace

StagedPipe StagePipeForResaving(std::FILE* source, const FlipOptions& options, FileHandle scratch) {
    StagedPipe staged;
    staged.copy = std::move(scratch);
    // Must come before CheckStream reads anything, because setvbuf takes effect only before a
    // stream's first operation.
    std::setvbuf(source, nullptr, _IONBF, 0);
    const FileCheck check = CheckStream(source);
    // The headers count as read only once CheckStream saw all of them.
    staged.bytesRead = check.headersComplete ? kHeadersBytes : 0;
    staged.failure = AdmitToFlip(check, options);
    if (!staged.failure || !CreateCopy(staged)) return Failed(std::move(staged));
    std::uint8_t headers[kHeadersBytes];
    check.StoreHeaderBytes(headers);
    // With no known pixel end the copy runs to the stream's end, since kToTheEnd minus the header
    // bytes stays near the maximum.
    const std::uint64_t pictureEnd = check.layout.pixelEnd.value_or(kToTheEnd);
    if (!WriteAll(headers, sizeof headers, staged) || !CopyStream(source, pictureEnd - kHeadersBytes, staged) ||
        !Rewind(staged)) {
        return Failed(std::move(staged));
    }
    // With a pixel end of 1078 and 600 bytes read, the stream stopped inside the rows, and the
    // short copy is judged as the flip would judge it.
    const bool endedEarly = check.layout.pixelEnd && staged.bytesRead < *check.layout.pixelEnd;
    if (endedEarly && !AdmitShortCopy(options, staged)) return Failed(std::move(staged));
    // Success is answered with an empty failure next to the rewound copy.
    staged.failure = {};
    return staged;
}

}  // namespace corvane
