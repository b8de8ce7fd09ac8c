/*
 * Gives the row codec a copy of an image's colour table and column views of its grid, which reach
 * pixels through the image's own ColumnPixels.
 */
#include "codec_columns.h"

namespace corvane {

CodecTable::CodecTable(const BmpImage& image) {
    // Above 8 bits the count stays 0, so Entries() is empty.
    if (image.BitDepth() > 8) return;
    count = static_cast<std::size_t>(image.ColorCount());
    // ColorCount is at most 256 at 1, 4 and 8 bits, so every entry fits; later SetColor calls do
    // not reach this copy.
    for (std::size_t index = 0; index < count; ++index) entries[index] = image.GetColor(static_cast<int>(index));
}

GridColumns ColumnsOf(BmpImage& image, const CodecTable& table) {
    const auto columnAt = [](void* picture, int column) {
        return static_cast<BmpImage*>(picture)->ColumnPixels(column);
    };
    return GridColumns{image.Width(), columnAt, &image, table.Entries()};
}

ConstGridColumns ColumnsOf(const BmpImage& image, const CodecTable& table) {
    const auto columnAt = [](const void* picture, int column) {
        return static_cast<const BmpImage*>(picture)->ColumnPixels(column);
    };
    return ConstGridColumns{image.Width(), columnAt, &image, table.Entries()};
}

}  // namespace corvane
