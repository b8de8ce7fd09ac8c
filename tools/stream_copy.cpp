#include "stream_copy.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

CopyResult CopyStream(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied) {
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t copiedHere = 0;
    while (copiedHere < limit) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - copiedHere));
        const std::size_t got = std::fread(chunk.data(), 1, wanted, from);
        if (got > 0 && std::fwrite(chunk.data(), 1, got, to) != got) return CopyResult::WriteFailed;
        copiedHere += got;
        copied += got;
        if (got < wanted) return std::ferror(from) ? CopyResult::ReadFailed : CopyResult::Copied;
    }
    return CopyResult::Copied;
}
