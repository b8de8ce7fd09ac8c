/*
 * Reads stored rows by offset and gives fill bytes for any part of them the file did not hold when
 * the flip began. The constructor counts the whole rows held and, at 16 bits, the whole words of
 * the next row. ReadRepeatedWord must then run, putting the last word held in place of the white
 * fill, before rows are read.
 */
#include "stored_row_reader.h"

#include <algorithm>

#include <corvane/pixel.h>

#include "positioned_io.h"

namespace corvane {

StoredRowReader::StoredRowReader(std::FILE* input, const StoredLayout& fileLayout, std::uint64_t fileLength,
                                 BlockIo blockIo)
    : file(input), layout(fileLayout), way(blockIo) {
    const std::uint64_t rowBytesHeld = fileLength > layout.pixelOffset ? fileLength - layout.pixelOffset : 0;
    const auto height = static_cast<std::uint64_t>(layout.height);
    // For example, pixelOffset 54, rowBytes 12 and a 100-byte file hold 46 row bytes: 3 whole rows
    // and 10 bytes of the next, which at 16 bits and width 6 are 5 whole words.
    wholeRows = static_cast<int>(std::min(height, rowBytesHeld / layout.rowBytes));
    if (layout.bitDepth == 16 && static_cast<std::uint64_t>(wholeRows) < height) {
        const std::uint64_t cutRowBytes = rowBytesHeld - static_cast<std::uint64_t>(wholeRows) * layout.rowBytes;
        cutRowWords = std::min(cutRowBytes / 2, static_cast<std::uint64_t>(layout.width));
    }
    // White as the file's pixels hold it; at 1, 4, 8 and 16 bits it is written as such.
    fill = {kWhite.blue, kWhite.green, kWhite.red, kWhite.alpha};
    // At 24 and 32 bits a pixel's 3 or 4 bytes cycle through fill; at lower depths a single byte
    // repeats.
    fillBytes = layout.bitDepth >= 24 ? static_cast<std::size_t>(layout.bitDepth / 8) : 1;
    fillIsWhiteOutput = layout.bitDepth <= 16;
}

bool StoredRowReader::ReadRepeatedWord() {
    if (layout.bitDepth != 16 || wholeRows == layout.height) return true;
    std::uint64_t offset = 0;
    if (cutRowWords > 0) {
        // This is the last whole word held: the final one of the cut row, or the last pixel of the
        // top whole row when the cut row holds no word.
        offset = static_cast<std::uint64_t>(wholeRows) * layout.rowBytes + 2 * (cutRowWords - 1);
    } else if (wholeRows > 0) {
        offset = static_cast<std::uint64_t>(wholeRows - 1) * layout.rowBytes +
                 2 * (static_cast<std::uint64_t>(layout.width) - 1);
    } else {
        return true;  // no word read: white
    }
    if (!ReadHeld(layout.pixelOffset + offset, 2, fill.data())) return false;
    fillBytes = 2;
    fillIsWhiteOutput = false;
    return true;
}

bool StoredRowReader::IsWrittenWhite(int row) const { return fillIsWhiteOutput && HeldBytes(row) == 0; }

std::uint64_t StoredRowReader::HeldBytes(int row) const {
    if (row < wholeRows) return layout.rowBytes;
    return row == wholeRows ? 2 * cutRowWords : 0;
}

bool StoredRowReader::Read(int row, std::uint64_t firstByte, std::size_t length, std::uint8_t* destination) {
    const std::uint64_t held = HeldBytes(row);
    const std::size_t heldLength =
        firstByte >= held ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(held - firstByte, length));
    const std::uint64_t rowOffset = layout.pixelOffset + static_cast<std::uint64_t>(row) * layout.rowBytes;
    if (heldLength > 0 && !ReadHeld(rowOffset + firstByte, heldLength, destination)) return false;
    for (std::size_t index = heldLength; index < length; ++index)
        destination[index] = fill[static_cast<std::size_t>((firstByte + index) % fillBytes)];
    return true;
}

bool StoredRowReader::ReadRows(int firstRow, int count, std::uint8_t* destination) {
    // Whole held rows come in one read, and the rest go through Read one row at a time.
    const int heldWhole = std::clamp(wholeRows - firstRow, 0, count);
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    if (heldWhole > 0 && !ReadHeld(layout.pixelOffset + static_cast<std::uint64_t>(firstRow) * layout.rowBytes,
                                   rowBytes * static_cast<std::size_t>(heldWhole), destination)) {
        return false;
    }
    for (int row = heldWhole; row < count; ++row) {
        if (!Read(firstRow + row, 0, rowBytes, destination + rowBytes * static_cast<std::size_t>(row))) return false;
    }
    return true;
}

bool StoredRowReader::ReadHeld(std::uint64_t offset, std::size_t length, std::uint8_t* destination) {
    return ReadAtOffset(file, offset, destination, length, way);
}

}  // namespace corvane
