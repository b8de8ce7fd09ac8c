/*
 * On Linux, copies a complete file's stored rows, bottom row first, to an output in top-first
 * order without converting them. Each block of rows is read once by offset and written with one
 * pwritev, whose buffers point at the block's rows last to first. On other systems the copy
 * declines at once.
 */
#include "stored_row_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "allocation.h"
#include "block_sizes.h"
#include "positioned_io.h"
#include "stream.h"

#if defined(__linux__)
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#endif

namespace corvane {

namespace {

#if defined(__linux__)

// Writes `count` buffers at `offset`, all of them or false.
bool WriteAllAt(int descriptor, iovec* buffers, int count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t written = pwritev(descriptor, buffers, count, static_cast<off_t>(offset));
        // An interrupted call is tried again, and a call that writes nothing fails, so the loop
        // cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        offset += static_cast<std::uint64_t>(written);
        auto left = static_cast<std::size_t>(written);
        // Buffers the partial write covered whole are dropped and the next one is advanced: with
        // rows of 100 bytes and 150 bytes written, the second row's last 50 bytes are left.
        while (count > 0 && left >= buffers->iov_len) {
            left -= buffers->iov_len;
            ++buffers;
            --count;
        }
        if (count > 0) {
            buffers->iov_base = static_cast<std::uint8_t*>(buffers->iov_base) + left;
            buffers->iov_len -= left;
        }
    }
    return true;
}

// Output rows from `firstRow` on, `count` of them, from the mirrored stored rows read into `block`
// (whose first row is the lowest of them).
bool WriteMirroredRows(int target, std::uint8_t* block, const StoredRowSpan& rows, std::uint64_t rowsOffset,
                       std::int32_t firstRow, std::int32_t count) {
    // pwritev takes at most IOV_MAX buffers per call, and the 1024 cap bounds the array on the
    // stack.
    constexpr int kMostBuffers = std::min(IOV_MAX, 1024);
    iovec buffers[kMostBuffers];
    for (std::int32_t done = 0; done < count;) {
        const int batch = std::min(kMostBuffers, count - done);
        for (int index = 0; index < batch; ++index) {
            // The block's first row is its lowest, so output rows are taken from its end: with
            // count 3 they get block rows 2, 1, 0.
            const auto blockRow = static_cast<std::uint64_t>(count - 1 - done - index);
            buffers[index].iov_base = block + blockRow * rows.rowBytes;
            buffers[index].iov_len = static_cast<std::size_t>(rows.rowBytes);
        }
        const std::uint64_t offset = rowsOffset + static_cast<std::uint64_t>(firstRow + done) * rows.rowBytes;
        if (!WriteAllAt(target, buffers, batch, offset)) return false;
        done += batch;
    }
    return true;
}

#endif

}  // namespace

bool CopyRowsTopFirst(std::FILE* input, const StoredRowSpan& rows, std::FILE* target, std::uint64_t rowsOffset) {
#if defined(__linux__)
    // A row longer than a block would be held whole: the usual way writes it in pieces.
    if (rows.rowBytes == 0 || rows.rowBytes > kStoredFlipBlockBytes) return false;
    const int from = RegularFileDescriptor(input);
    const int to = RegularFileDescriptor(target);
    // Headers still in the target's buffer must reach the file before rows are written past them
    // by offset.
    if (from < 0 || to < 0 || std::fflush(target) != 0) return false;
    const auto rowsPerBlock =
        static_cast<std::int32_t>(std::clamp<std::uint64_t>(kStoredFlipBlockBytes / rows.rowBytes, 1, 1u << 30));
    const std::uint64_t blockBytes = rows.rowBytes * static_cast<std::uint64_t>(rowsPerBlock);
    const auto block = TryAllocateArray<std::uint8_t>(blockBytes);
    if (!block) return false;
    for (std::int32_t firstRow = 0; firstRow < rows.count; firstRow += rowsPerBlock) {
        const std::int32_t count = std::min(rowsPerBlock, rows.count - firstRow);
        // Stored rows are counted from the bottom: with 10 rows, 4 to a block and firstRow 4,
        // stored rows 2 to 5 are read, and output row 4 takes stored row 5.
        const auto lowestStoredRow = static_cast<std::uint64_t>(rows.count - firstRow - count);
        // Explicit offsets leave the stream where the rows start, for the usual way to write them.
        if (!ReadAllAt(from, block.get(), static_cast<std::size_t>(rows.rowBytes * static_cast<std::uint64_t>(count)),
                       rows.offset + lowestStoredRow * rows.rowBytes) ||
            !WriteMirroredRows(to, block.get(), rows, rowsOffset, firstRow, count)) {
            return false;
        }
    }
    return SeekTo(target, rowsOffset + rows.rowBytes * static_cast<std::uint64_t>(rows.count));
#else
    static_cast<void>(input);
    static_cast<void>(rows);
    static_cast<void>(target);
    static_cast<void>(rowsOffset);
    return false;
#endif
}

}  // namespace corvane
