#include "stored_row_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "block_sizes.h"
#include "stream.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#endif

namespace corvane {

namespace {

#if defined(__linux__)

bool IsRegular(int descriptor) {
    struct stat status {};
    return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// A read-only mapping of part of a file, unmapped when it goes. Only the system reads it (in the
// writes below): a file cut short meanwhile fails those writes instead of stopping the process.
class MappedWindow {
public:
    MappedWindow(int descriptor, std::uint64_t offset, std::uint64_t length) {
        const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        const std::uint64_t start = offset / page * page;
        mappedLength = static_cast<std::size_t>(offset + length - start);
        void* mapped =
            mmap(nullptr, mappedLength, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, static_cast<off_t>(start));
        if (mapped != MAP_FAILED) bytes = static_cast<std::uint8_t*>(mapped) + (offset - start);
        base = mapped;
    }
    ~MappedWindow() {
        if (base != MAP_FAILED) munmap(base, mappedLength);
    }
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;

    // The mapped bytes from the offset asked for; null when the mapping failed.
    const std::uint8_t* Bytes() const { return bytes; }

private:
    void* base = MAP_FAILED;
    std::size_t mappedLength = 0;
    const std::uint8_t* bytes = nullptr;
};

// Writes `count` buffers at `offset`, all of them or false.
bool WriteAllAt(int descriptor, iovec* buffers, int count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t written = pwritev(descriptor, buffers, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        offset += static_cast<std::uint64_t>(written);
        auto left = static_cast<std::size_t>(written);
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

// Output rows from `firstRow` on, `count` of them, from the mirrored stored rows mapped in `window`
// (whose first row is the lowest of them).
bool WriteMirroredRows(int target, const std::uint8_t* window, const StoredLayout& layout, std::uint64_t rowsOffset,
                       std::int32_t firstRow, std::int32_t count) {
    constexpr int kMostBuffers = std::min(IOV_MAX, 1024);
    iovec buffers[kMostBuffers];
    for (std::int32_t done = 0; done < count;) {
        const int batch = std::min(kMostBuffers, count - done);
        for (int index = 0; index < batch; ++index) {
            const auto windowRow = static_cast<std::uint64_t>(count - 1 - done - index);
            buffers[index].iov_base = const_cast<std::uint8_t*>(window + windowRow * layout.rowBytes);
            buffers[index].iov_len = static_cast<std::size_t>(layout.rowBytes);
        }
        const std::uint64_t offset = rowsOffset + static_cast<std::uint64_t>(firstRow + done) * layout.rowBytes;
        if (!WriteAllAt(target, buffers, batch, offset)) return false;
        done += batch;
    }
    return true;
}

#endif

}  // namespace

bool CopyRowsTopFirst(std::FILE* input, const StoredLayout& layout, std::FILE* target, std::uint64_t rowsOffset) {
#if defined(__linux__)
    if (!layout.complete) return false;
    const int from = fileno(input);
    const int to = fileno(target);
    if (!IsRegular(from) || !IsRegular(to) || std::fflush(target) != 0) return false;
    const auto rowsPerWindow =
        static_cast<std::int32_t>(std::clamp<std::uint64_t>(kStoredFlipBlockBytes / layout.rowBytes, 1, 1u << 30));
    for (std::int32_t firstRow = 0; firstRow < layout.height; firstRow += rowsPerWindow) {
        const std::int32_t count = std::min(rowsPerWindow, layout.height - firstRow);
        const auto lowestStoredRow = static_cast<std::uint64_t>(layout.height - firstRow - count);
        const MappedWindow window(from, layout.pixelOffset + lowestStoredRow * layout.rowBytes,
                                  layout.rowBytes * static_cast<std::uint64_t>(count));
        // Explicit offsets leave the stream where the rows start, for the usual way to write them.
        if (!window.Bytes() || !WriteMirroredRows(to, window.Bytes(), layout, rowsOffset, firstRow, count))
            return false;
    }
    return SeekTo(target, rowsOffset + layout.rowBytes * static_cast<std::uint64_t>(layout.height));
#else
    static_cast<void>(input);
    static_cast<void>(layout);
    static_cast<void>(target);
    static_cast<void>(rowsOffset);
    return false;
#endif
}

}  // namespace corvane
