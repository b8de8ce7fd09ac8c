#pragma once

#include <span>

#include <corvane/pixel.h>

namespace corvane {

// A picture as the row codec reads or writes it: `width` columns of pixels, each top row first,
// reached through `columnAt`, and the colour table its indices refer to. An index the table does
// not hold decodes to white; with no entries (16, 24 and 32 bits) every colour encodes to index 0.
template <typename PixelType, typename Picture>
struct ColumnsView {
    int width = 0;
    PixelType* (*columnAt)(Picture* picture, int column) = nullptr;
    Picture* picture = nullptr;
    std::span<const Pixel> table;

    PixelType* Column(int column) const { return columnAt(picture, column); }
};

using GridColumns = ColumnsView<Pixel, void>;                   // decoded into
using ConstGridColumns = ColumnsView<const Pixel, const void>;  // encoded from

}  // namespace corvane
