#pragma once

// What the library's own code does to an image beyond its public members: the reader builds a grid
// whose pixels it sets itself, adopts the file's colour table and keeps the file's resolution fields
// as stored.

#include <cstdint>
#include <memory>
#include <utility>

#include <corvane/bmp_image.h>

namespace corvane {

struct BmpImageAccess {
    // A new grid whose pixels are not set yet; false, changing nothing, when it cannot be had.
    static bool ReplaceGrid(BmpImage& image, int width, int height) { return image.ReplaceGrid(width, height); }
    // The depth's whole table at 1, 4 and 8 bits; null at other depths.
    static void AdoptColorTable(BmpImage& image, std::unique_ptr<Pixel[]> table) {
        image.colorTable = std::move(table);
    }
    static void SetStoredResolution(BmpImage& image, std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter) {
        image.xPelsPerMeter = xPelsPerMeter;
        image.yPelsPerMeter = yPelsPerMeter;
    }
};

}  // namespace corvane
