#pragma once

#include <array>
#include <cstddef>
#include <span>

#include <corvane/bmp_image.h>

#include "grid_columns.h"

namespace corvane {

// The image's colour table as the row codec reads it: every entry of an image of 1, 4 or 8 bits,
// as GetColor gives it; none at other depths.
class CodecTable {
public:
    explicit CodecTable(const BmpImage& image);
    std::span<const Pixel> Entries() const { return {entries.data(), count}; }

private:
    std::array<Pixel, 256> entries{};
    std::size_t count = 0;
};

// The image's grid and `table` (which must outlive the view) as the row codec reads and writes them.
GridColumns ColumnsOf(BmpImage& image, const CodecTable& table);
ConstGridColumns ColumnsOf(const BmpImage& image, const CodecTable& table);

}  // namespace corvane
