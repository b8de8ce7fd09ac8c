/*
 * Keeps one process-wide pixel limit in an atomic, read and written with relaxed ordering; zero
 * means no limit.
 */
#include <atomic>

#include <corvane/pixel_limit.h>

namespace corvane {

namespace {
std::atomic<std::uint64_t> pixelLimit{0};
}

void SetPixelLimit(std::uint64_t maximumPixels) { pixelLimit.store(maximumPixels, std::memory_order_relaxed); }

std::uint64_t PixelLimit() { return pixelLimit.load(std::memory_order_relaxed); }

bool WithinPixelLimit(std::uint64_t pixelCount) {
    const std::uint64_t limit = PixelLimit();
    // A count equal to the limit passes.
    return limit == 0 || pixelCount <= limit;
}

}  // namespace corvane
