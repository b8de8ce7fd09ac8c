#pragma once

#include <cstdint>
#include <memory>

#include <corvane/bmp_image.h>

namespace corvane {

// Frees the memory of a pixel grid (allocated aligned, so that large grids may use large pages).
struct GridMemoryRelease {
    void operator()(Pixel* pixels) const;
};

// The memory of one pixel grid, freed by GridMemoryRelease.
using GridMemory = std::unique_ptr<Pixel[], GridMemoryRelease>;

// Room for `pixelCount` pixels, not yet set; null when it cannot be had (never throws). Large grids
// are aligned so the system may back them with large pages, which saves a fault per small page
// when the grid is first written.
GridMemory AllocateGridMemory(std::uint64_t pixelCount);

}  // namespace corvane
