#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <corvane/file_check.h>

#include "positioned_io.h"

namespace corvane {

// Reads pieces of a file's stored rows from anywhere in the file, and gives the rows, or parts of
// rows, that a file cut short does not hold as loading gives them: white pixels, except at 16 bits,
// where the pixels after the last whole word read repeat that word (white when none was read).
// Rows are numbered as stored, 0 being the bottom row.
class StoredRowReader {
public:
    // `fileLength` is the file's length when the flip begins.
    StoredRowReader(std::FILE* input, const StoredLayout& fileLayout, std::uint64_t fileLength,
                    BlockIo blockIo = BlockIo::Positioned);

    // Reads from now on from `copy`, which holds the same bytes as the file.
    void ReadFrom(std::FILE* copy) { file = copy; }

    // Reads the word the pixels after the file's end repeat, at 16 bits. False when it cannot be read.
    bool ReadRepeatedWord();

    // Whether the row holds no pixel of the file and is written as white pixels, which the file's
    // own pixel format cannot hold at 1, 4, 8 and 16 bits.
    bool IsWrittenWhite(int row) const;

    // Reads bytes `firstByte` to `firstByte + length` of stored row `row`. Bytes the file does not
    // hold are those of the pixels that stand for them. False when a read fails, or the file no
    // longer holds bytes it held when the flip began.
    bool Read(int row, std::uint64_t firstByte, std::size_t length, std::uint8_t* destination);

    // Reads `count` whole rows from `firstRow` on, one after the other.
    bool ReadRows(int firstRow, int count, std::uint8_t* destination);

private:
    std::uint64_t HeldBytes(int row) const;
    bool ReadHeld(std::uint64_t offset, std::size_t length, std::uint8_t* destination);

    std::FILE* file;
    const StoredLayout& layout;
    BlockIo way;
    int wholeRows = 0;              // rows from the bottom that the file holds whole
    std::uint64_t cutRowWords = 0;  // whole 16-bit pixels the file holds of the next row
    std::array<std::uint8_t, 4> fill{};
    std::size_t fillBytes = 1;       // the bytes of one pixel standing for those not held
    bool fillIsWhiteOutput = false;  // no pixel of the file's format stands for them
};

}  // namespace corvane
