/*
 * Allocates and frees grid pixel memory: on Linux, grids of at least 4 MiB get a 2 MiB-aligned
 * block, rounded up, with a large-page hint; others use malloc, and std::free releases both.
 */
#include "grid_memory.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace corvane {

namespace {

constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

}  // namespace

void GridMemoryRelease::operator()(Pixel* pixels) const { std::free(pixels); }

GridMemory AllocateGridMemory(std::uint64_t pixelCount) {
    constexpr auto kLargestBlock =
        static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) - kLargePageBytes;
    // Zero pixels give null; the limit keeps the byte count below the ptrdiff_t maximum even after
    // rounding up by one large page.
    if (pixelCount == 0 || pixelCount > kLargestBlock / sizeof(Pixel)) return nullptr;
    const auto bytes = static_cast<std::size_t>(pixelCount * sizeof(Pixel));
#if defined(__linux__)
    if (bytes >= 2 * kLargePageBytes) {
        // aligned_alloc needs a size that is a multiple of the alignment; 5 MiB becomes 6 MiB.
        const std::size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
        void* memory = std::aligned_alloc(kLargePageBytes, rounded);
        if (memory == nullptr) return nullptr;
        madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: refusal changes nothing
        return GridMemory(static_cast<Pixel*>(memory));
    }
#endif
    return GridMemory(static_cast<Pixel*>(std::malloc(bytes)));
}

}  // namespace corvane
