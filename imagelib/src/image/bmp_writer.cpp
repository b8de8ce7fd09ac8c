// Writing a BMP file in the order of the file: its head, then the rows, bottom-up, a block at a time.
#include <algorithm>
#include <cstdint>
#include <span>

#include <corvane/bmp_image.h>

#include "bmp_layout.h"
#include "codec_columns.h"
#include "file_head.h"
#include "file_replacement.h"
#include "image_save.h"
#include "nearest_index_memo.h"
#include "row_blocks.h"
#include "stream.h"

namespace corvane {

// Replaces any file already at the path and attaches no placement counter.
bool BmpImage::Save(const char* path) { return SaveImage(*this, path, FileReplacement::Existing::Replace); }

bool SaveImage(BmpImage& image, const char* path, FileReplacement::Existing existing,
               std::atomic<std::uint64_t>* placedCount) {
    // A path that names no file is refused before any replacement is begun.
    if (NamesNoFile(path)) return false;
    // The lambda runs only once SaveImageThrough has found a file length for the picture, so no
    // replacement is begun for an image that cannot be stored; the counter is attached only to a
    // replacement that was begun.
    return SaveImageThrough(image, [&] {
        auto replacement = FileReplacement::Begin(path, FileReplacement::DirectWrite::Allowed, nullptr, existing);
        if (replacement) replacement->CountPlacementIn(placedCount);
        return replacement;
    });
}

bool SaveImageThrough(BmpImage& image, const std::function<std::optional<FileReplacement>()>& begin) {
    // The length depends only on width, height and depth; none means these cannot make a BMP file.
    const auto fileLength = WrittenFileLength(image.Width(), image.Height(), image.BitDepth());
    if (!fileLength) return false;
    auto replacement = begin();
    if (!replacement || !replacement->ReserveLength(*fileLength)) return false;
    UseLargeStreamBuffer(replacement->Stream());
    // A failed write returns before Commit, so a partly written file is never committed.
    if (!image.SaveToStream(replacement->Stream())) return false;
    return replacement->Commit();
}

namespace {

// Rows are stored bottom-up.
bool WriteRows(std::FILE* file, const BmpImage& image) {
    const int depth = image.BitDepth();
    RowBlockBuffer buffer(static_cast<std::size_t>(StoredRowBytes(image.Width(), depth)), image.Height());
    if (!buffer.Allocated()) return false;
    const CodecTable table(image);
    const ConstGridColumns grid = ColumnsOf(image, table);
    // One memo serves every block, built over the same table entries the grid view carries.
    NearestIndexMemo memo(table.Entries());
    for (int row = image.Height() - 1; row >= 0;) {
        // Blocks run from the bottom row upward; with height 5 and 2 rows per block, row 4 takes 2
        // rows, row 2 takes 2, row 0 takes 1.
        const int rowCount = std::min(row + 1, buffer.RowsPerBlock());
        EncodeRowBlock(grid, depth, buffer.Bytes(), buffer.Block(row, rowCount), &memo);
        if (!buffer.WriteRows(file, rowCount)) return false;
        row -= rowCount;
    }
    return true;
}

}  // namespace

bool BmpImage::SaveToStream(std::FILE* file) {
    std::uint8_t headers[kHeadersBytes];
    // The headers are built before anything is written, so fields that cannot be stored fail with
    // the stream untouched.
    if (!StoreWrittenHeaders(width, height, bitDepth, xPelsPerMeter, yPelsPerMeter, headers)) return false;
    // An indexed image always has its table; one that had not would be given the standard colours.
    if (bitDepth <= 8 && !HasColorTable() && !SetBitDepth(bitDepth)) return false;
    // A null table gives an empty span; otherwise the span has ColorCount entries.
    const std::span<const Pixel> table{colorTable.get(), colorTable ? static_cast<std::size_t>(ColorCount()) : 0};
    return WriteFileHead(file, headers, bitDepth, table) && WriteRows(file, *this);
}

}  // namespace corvane
