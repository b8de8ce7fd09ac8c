#include "exact_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "allocation.h"
#include "block_sizes.h"
#include "packed_row_mirror.h"
#include "positioned_io.h"
#include "stored_row_copy.h"
#include "stream.h"

namespace corvane {

namespace {

// Rows up to this long are held whole, as many to a block as fit; longer ones go in pieces.
constexpr std::uint64_t kLongestWholeRow = std::uint64_t{4} << 20;

class RowWriter {
public:
    RowWriter(std::FILE* inputFile, const ExactPixelArray& pixelArray, std::FILE* targetFile, BlockIo writes,
              WayOutcome failedRead)
        : input(inputFile), array(pixelArray), target(targetFile, writes), readFailure(failedRead) {}

    // The stream where the rows end, for the bytes after them.
    WayOutcome Finish(WayOutcome written) {
        if (written == WayOutcome::Flipped && !target.Finish()) return WayOutcome::OutputFailed;
        return written;
    }

    bool Allocate(std::uint64_t bytes) {
        blockBytes = bytes;
        source = TryAllocateArray<std::uint8_t>(bytes);
        mirrored = TryAllocateArray<std::uint8_t>(bytes);
        return source && mirrored;
    }

    // Stored rows [first, first + count) into the source block, rows the input lacks as zero bytes.
    WayOutcome ReadRows(std::uint64_t first, std::uint64_t count) {
        const std::uint64_t present = first < array.wholeRows ? std::min(count, array.wholeRows - first) : 0;
        if (present > 0 && !ReadAt(array.offset + first * array.rowBytes, source.get(), present * array.rowBytes))
            return readFailure;
        std::memset(source.get() + present * array.rowBytes, 0, (count - present) * array.rowBytes);
        return WayOutcome::Flipped;
    }

    bool ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::uint64_t length) {
        return ReadAtOffset(input, offset, bytes, static_cast<std::size_t>(length));
    }

    bool Write(const std::uint8_t* bytes, std::uint64_t length) {
        return target.Write(bytes, static_cast<std::size_t>(length));
    }

    // The stored rows from the top one down, each mirrored too when `alsoMirrored` (both ways at once).
    WayOutcome RowsTopFirst(bool alsoMirrored) {
        const std::uint64_t perBlock = blockBytes / array.rowBytes;
        for (std::uint64_t written = 0; written < array.rows;) {
            const std::uint64_t count = std::min(perBlock, array.rows - written);
            const std::uint64_t lowest = array.rows - written - count;
            if (const WayOutcome read = ReadRows(lowest, count); read != WayOutcome::Flipped) return read;
            for (std::uint64_t row = 0; row < count; ++row) {
                const std::uint8_t* stored = source.get() + (count - 1 - row) * array.rowBytes;
                std::uint8_t* out = mirrored.get() + row * array.rowBytes;
                if (alsoMirrored) {
                    MirrorStoredRow(stored, out, static_cast<std::size_t>(array.width), array.bitDepth,
                                    static_cast<std::size_t>(array.rowBytes));
                } else {
                    std::memcpy(out, stored, static_cast<std::size_t>(array.rowBytes));
                }
            }
            if (!Write(mirrored.get(), count * array.rowBytes)) return WayOutcome::OutputFailed;
            written += count;
        }
        return WayOutcome::Flipped;
    }

    WayOutcome RowsMirrored() {
        const std::uint64_t perBlock = blockBytes / array.rowBytes;
        for (std::uint64_t first = 0; first < array.rows; first += perBlock) {
            const std::uint64_t count = std::min(perBlock, array.rows - first);
            if (const WayOutcome read = ReadRows(first, count); read != WayOutcome::Flipped) return read;
            for (std::uint64_t row = 0; row < count; ++row) {
                const std::uint64_t at = row * array.rowBytes;
                MirrorStoredRow(source.get() + at, mirrored.get() + at, static_cast<std::size_t>(array.width),
                                array.bitDepth, static_cast<std::size_t>(array.rowBytes));
            }
            if (!Write(mirrored.get(), count * array.rowBytes)) return WayOutcome::OutputFailed;
        }
        return WayOutcome::Flipped;
    }

    // Each stored row a block at a time, from the top one down or, unmirrored, as stored: for rows
    // too long to hold whole.
    WayOutcome RowsInPieces(bool topFirst) {
        for (std::uint64_t index = 0; index < array.rows; ++index) {
            const std::uint64_t row = topFirst ? array.rows - 1 - index : index;
            for (std::uint64_t done = 0; done < array.rowBytes;) {
                const std::uint64_t count = std::min(blockBytes, array.rowBytes - done);
                if (!ReadPiece(row, done, source.get(), count)) return readFailure;
                if (!Write(source.get(), count)) return WayOutcome::OutputFailed;
                done += count;
            }
        }
        return WayOutcome::Flipped;
    }

    WayOutcome LongRowsMirrored(bool topFirst);

private:
    WayOutcome MirrorLongRow(std::uint64_t row);

    // `length` bytes of a stored row from byte `at`: zero bytes for a row the input lacks.
    bool ReadPiece(std::uint64_t row, std::uint64_t at, std::uint8_t* bytes, std::uint64_t length) {
        if (row < array.wholeRows) return ReadAt(array.offset + row * array.rowBytes + at, bytes, length);
        std::memset(bytes, 0, length);
        return true;
    }

    std::FILE* input;
    const ExactPixelArray& array;
    BlockWriter target;
    WayOutcome readFailure;
    std::uint64_t blockBytes = 0;
    std::unique_ptr<std::uint8_t[]> source;
    std::unique_ptr<std::uint8_t[]> mirrored;
};

// Pixel `index` of bytes that start at a pixel boundary.
std::uint64_t PixelAt(const std::uint8_t* bytes, std::uint64_t index, int bits) {
    if (bits >= 8) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes + index * static_cast<unsigned>(bits / 8), static_cast<std::size_t>(bits / 8));
        return value;
    }
    const std::uint64_t bit = index * static_cast<unsigned>(bits);
    const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    return (bytes[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SetPixel(std::uint8_t* bytes, std::uint64_t index, int bits, std::uint64_t value) {
    if (bits >= 8) {
        std::memcpy(bytes + index * static_cast<unsigned>(bits / 8), &value, static_cast<std::size_t>(bits / 8));
        return;
    }
    const std::uint64_t bit = index * static_cast<unsigned>(bits);
    const unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    const auto mask = static_cast<std::uint8_t>(((1u << bits) - 1) << shift);
    std::uint8_t& byte = bytes[bit / 8];
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// A long row, a piece of whole bytes at a time: the output's pixels [first, first + count) are the
// input's [width - first - count, width - first) in reverse. A piece starts at a byte and a pixel
// boundary both; the last one also carries the bits after the last pixel and the padding, as stored
// (read first, the pixels then written over them).
WayOutcome RowWriter::MirrorLongRow(std::uint64_t row) {
    const auto bits = static_cast<unsigned>(array.bitDepth);
    const std::uint64_t pixelsPerPiece = (blockBytes - 8) * 8 / bits / 8 * 8;
    for (std::uint64_t first = 0; first < array.width; first += pixelsPerPiece) {
        const std::uint64_t count = std::min(pixelsPerPiece, array.width - first);
        const std::uint64_t sourceFirst = array.width - first - count;
        const std::uint64_t fromByte = sourceFirst * bits / 8;
        const std::uint64_t toByte = ((sourceFirst + count) * bits + 7) / 8;
        const std::uint64_t outStart = first * bits / 8;
        const std::uint64_t wholeBytes = count * bits / 8;
        const bool last = first + count == array.width;
        const std::uint64_t outBytes = last ? array.rowBytes - outStart : wholeBytes;
        if (!ReadPiece(row, fromByte, source.get(), toByte - fromByte) ||
            !ReadPiece(row, outStart + wholeBytes, mirrored.get() + wholeBytes, outBytes - wholeBytes)) {
            return readFailure;
        }
        const std::uint64_t skew = sourceFirst * bits % 8 / bits;  // pixels before the first one in the first byte
        for (std::uint64_t index = 0; index < count; ++index)
            SetPixel(mirrored.get(), index, array.bitDepth,
                     PixelAt(source.get(), skew + count - 1 - index, array.bitDepth));
        if (!Write(mirrored.get(), outBytes)) return WayOutcome::OutputFailed;
    }
    return WayOutcome::Flipped;
}

// Each long row mirrored, from the top one down when `topFirst` (both ways at once).
WayOutcome RowWriter::LongRowsMirrored(bool topFirst) {
    for (std::uint64_t index = 0; index < array.rows; ++index) {
        const std::uint64_t row = topFirst ? array.rows - 1 - index : index;
        if (const WayOutcome written = MirrorLongRow(row); written != WayOutcome::Flipped) return written;
    }
    return WayOutcome::Flipped;
}

}  // namespace

WayOutcome WriteExactRows(std::FILE* input, const ExactPixelArray& array, FlipDirection direction, std::FILE* target,
                          bool positionedWrites, WayOutcome readFailure) {
    if (array.rows == 0 || array.rowBytes == 0) return WayOutcome::Flipped;
    if (direction == FlipDirection::TopToBottom && positionedWrites && array.wholeRows == array.rows) {
        const std::optional<std::uint64_t> rowsOffset = std::fflush(target) == 0 ? CurrentOffset(target) : std::nullopt;
        const StoredRowSpan span{array.offset, array.rowBytes, static_cast<std::int32_t>(array.rows)};
        if (rowsOffset && CopyRowsTopFirst(input, span, target, *rowsOffset)) return WayOutcome::Flipped;
    }
    RowWriter writer(input, array, target, positionedWrites ? BlockIo::Positioned : BlockIo::ThroughStream,
                     readFailure);
    const bool longRows = array.rowBytes > kLongestWholeRow;
    const std::uint64_t block =
        longRows ? kLongestWholeRow
                 : std::max(kStoredFlipBlockBytes / array.rowBytes, std::uint64_t{1}) * array.rowBytes;
    if (!writer.Allocate(block)) return WayOutcome::OutputFailed;
    if (direction == FlipDirection::Unmirrored) return writer.Finish(writer.RowsInPieces(false));
    if (direction == FlipDirection::TopToBottom)
        return writer.Finish(longRows ? writer.RowsInPieces(true) : writer.RowsTopFirst(false));
    if (direction == FlipDirection::Both)
        return writer.Finish(longRows ? writer.LongRowsMirrored(true) : writer.RowsTopFirst(true));
    return writer.Finish(longRows ? writer.LongRowsMirrored(false) : writer.RowsMirrored());
}

}  // namespace corvane
