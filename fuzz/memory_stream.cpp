/*
 * Wraps byte buffers in stdio streams so that the image's LoadFromStream and SaveToStream run
 * without the disk. Loading opens a read-only stream over the caller's bytes with fmemopen. Saving
 * writes into a growing block from open_memstream, then copies the block into a vector and frees
 * it.
 */
#include "memory_stream.h"

#include <cstdlib>
#include <memory>

namespace corvane {

namespace {

// open_memstream allocates its block with malloc, so free releases it.
struct FreeDeleter {
    void operator()(char* block) const { std::free(block); }
};

}  // namespace

FileHandle OpenMemoryForReading(const std::uint8_t* data, std::size_t size) {
    static std::uint8_t emptyFile = 0;  // fmemopen refuses a null buffer even for zero bytes
    void* buffer = size == 0 ? &emptyFile : const_cast<std::uint8_t*>(data);
    return FileHandle(fmemopen(buffer, size, "rb"));
}

bool LoadFromMemory(BmpImage& image, const std::uint8_t* data, std::size_t size) {
    const FileHandle stream = OpenMemoryForReading(data, size);
    return stream && image.LoadFromStream(stream.get());
}

std::vector<std::uint8_t> SaveToMemory(BmpImage& image) {
    char* rawBlock = nullptr;
    std::size_t blockSize = 0;
    FileHandle stream(open_memstream(&rawBlock, &blockSize));
    if (!stream) return {};
    const bool saved = image.SaveToStream(stream.get());
    stream.reset();  // closing publishes the block and its final size
    const std::unique_ptr<char, FreeDeleter> block(rawBlock);
    if (!saved || !block) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.get());
    return std::vector<std::uint8_t>(bytes, bytes + blockSize);
}

}  // namespace corvane
