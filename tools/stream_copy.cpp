/*
 * Copies up to a byte limit between two C streams in 64 KiB chunks, stopping at the limit, a short
 * read, or a failed read or write.
 */
#include "stream_copy.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "byte_io.h"

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

CopyResult CopyStream(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied, int& errorNumber) {
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t copiedHere = 0;
    while (copiedHere < limit) {
        // Each read asks only for what is still owed: with limit 100000, reads ask for 65536 and
        // then 34464.
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - copiedHere));
        errno = 0;
        const std::size_t got = corvane::ReadAvailable(chunk.data(), wanted, from);
        // Bytes from a failed read are neither written nor counted.
        if (got < wanted && std::ferror(from)) {
            errorNumber = errno != 0 ? errno : EIO;
            return CopyResult::ReadFailed;
        }
        errno = 0;
        if (got > 0 && std::fwrite(chunk.data(), 1, got, to) != got) {
            errorNumber = errno != 0 ? errno : EIO;
            return CopyResult::WriteFailed;
        }
        copiedHere += got;
        copied += got;
        // A short read without the error flag counts as the stream's end.
        if (got < wanted) return CopyResult::Copied;
    }
    return CopyResult::Copied;
}
