/*
 * Decodes the stored pixels of a BMP file without the library. ReadHeaders checks the file and
 * info headers and gathers them into Headers. DecodeStoredPixels then sends uncompressed and
 * bit-field files to DecodeRows, and RLE8 and RLE4 files to RunLengthReader. Both fill a
 * StoredPicture in display order, top row first, with each pixel's raw value. Both also record
 * where the pixel bytes begin and end. A run-length picture starts with every pixel marked
 * skipped, and each pixel a run writes loses the mark. Mirrored turns a decoded picture into the
 * one expected after a flip.
 */
#include "reference_decoder.h"

#include <cstdlib>

namespace testing_support {

namespace {

using FileBytes = std::vector<std::uint8_t>;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 24;  // the tests' pictures are far smaller

// Folds the bytes from the highest one down. For example, bytes 0x34 0x12 give 0x1234. The caller
// keeps offset + byteCount inside the file.
std::uint64_t LittleEndianAt(const FileBytes& file, std::size_t offset, int byteCount) {
    std::uint64_t value = 0;
    for (int index = byteCount - 1; index >= 0; --index) value = value << 8 | file[offset + index];
    return value;
}

// The 32 bits are read as a two's-complement value, so a top-down height comes out negative.
std::int32_t SignedLittleEndian32At(const FileBytes& file, std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndianAt(file, offset, 4)));
}

bool IsWindowsHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// An OS/2 2.x size is any multiple of 4 from 16 to 64 that no Windows header uses. So 16, 20 and
// 64 count; 40 and 52 do not.
bool IsOs2TwoHeaderSize(std::uint32_t size) {
    return size >= 16 && size <= 64 && size % 4 == 0 && !IsWindowsHeaderSize(size);
}

struct Headers {
    std::size_t pixelOffset = 0;
    std::int64_t width = 0;
    std::int64_t rows = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
};

// Compression 0 takes every standard depth. RLE8 (1) needs 8 bits and RLE4 (2) needs 4 bits, both
// stored bottom-up. Bit fields (3, and 6 with alpha) need 16 or 32 bits.
bool DepthAndCompressionGo(int bitCount, std::uint32_t compression, bool topDown) {
    switch (compression) {
        case 0:
            return bitCount == 1 || bitCount == 2 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                   bitCount == 24 || bitCount == 32 || bitCount == 64;
        case 1: return bitCount == 8 && !topDown;
        case 2: return bitCount == 4 && !topDown;
        case 3:
        case 6: return bitCount == 16 || bitCount == 32;
        default: return false;
    }
}

// Bytes between the info header and the colour table: masks after a 40-byte header.
std::size_t MaskBytesAfterHeader(std::uint32_t infoSize, std::uint32_t compression) {
    // Only a 40-byte header keeps its masks outside itself: 12 bytes for three masks, or 16 for
    // four with compression 6.
    if (infoSize != 40) return 0;
    if (compression == 3) return 12;
    return compression == 6 ? 16 : 0;
}

std::optional<Headers> ReadHeaders(const FileBytes& file) {
    // Eighteen bytes are needed to read the info header's size at offset 14.
    if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const std::uint32_t infoSize = static_cast<std::uint32_t>(LittleEndianAt(file, 14, 4));
    // The whole info header must lie inside the file before any of its fields are read.
    if (infoSize > file.size() - kFileHeaderSize) return std::nullopt;
    Headers headers;
    headers.pixelOffset = static_cast<std::size_t>(LittleEndianAt(file, 10, 4));
    std::int64_t storedHeight = 0;
    // A 12-byte OS/2 1.x header stores width and height as unsigned 16-bit values and has no
    // compression field. Its rows are therefore never top-down, and compression stays 0.
    if (infoSize == 12) {
        headers.width = static_cast<std::int64_t>(LittleEndianAt(file, 18, 2));
        storedHeight = static_cast<std::int64_t>(LittleEndianAt(file, 20, 2));
        headers.bitCount = static_cast<int>(LittleEndianAt(file, 24, 2));
    } else if (IsWindowsHeaderSize(infoSize) || IsOs2TwoHeaderSize(infoSize)) {
        headers.width = SignedLittleEndian32At(file, 18);
        storedHeight = SignedLittleEndian32At(file, 22);
        headers.bitCount = static_cast<int>(LittleEndianAt(file, 28, 2));
        // Short OS/2 2.x headers can end before compression or sizeImage; those fields then stay
        // 0.
        if (infoSize >= 20) headers.compression = static_cast<std::uint32_t>(LittleEndianAt(file, 30, 4));
        if (infoSize >= 24) headers.sizeImage = static_cast<std::uint32_t>(LittleEndianAt(file, 34, 4));
        // OS/2 2.x files use compressions 1 to 4 for other codings, and never store rows top-down.
        if (!IsWindowsHeaderSize(infoSize) && (headers.compression != 0 || storedHeight < 0)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A negative height marks top-down rows. INT32_MIN is refused on the next line because it has
    // no positive 32-bit counterpart.
    headers.topDown = storedHeight < 0;
    headers.rows = std::llabs(storedHeight);
    if (headers.width < 1 || headers.rows < 1 || storedHeight == INT32_MIN) return std::nullopt;
    if (static_cast<std::uint64_t>(headers.width) * static_cast<std::uint64_t>(headers.rows) > kMostPixels)
        return std::nullopt;
    if (!DepthAndCompressionGo(headers.bitCount, headers.compression, headers.topDown)) return std::nullopt;
    // The pixels must begin after the headers and any outside masks. The colour table is not
    // measured, so the pixels may begin inside it.
    if (headers.pixelOffset < kFileHeaderSize + infoSize + MaskBytesAfterHeader(infoSize, headers.compression))
        return std::nullopt;
    return headers;
}

StoredPicture EmptyPicture(const Headers& headers, bool skipped) {
    StoredPicture picture;
    picture.width = static_cast<int>(headers.width);
    picture.height = static_cast<int>(headers.rows);
    // Every pixel gets the same skipped flag and value 0. The product fits because ReadHeaders
    // caps width times rows at 2^24.
    picture.pixels.assign(static_cast<std::size_t>(headers.width * headers.rows), StoredPixel{skipped, 0});
    return picture;
}

StoredPixel& PixelAt(StoredPicture& picture, std::int64_t column, std::int64_t row) {
    return picture.pixels[static_cast<std::size_t>(row * picture.width + column)];
}

// The stored bits of pixel `column` of the row at `rowStart`: sub-byte pixels fill each byte from its
// high bits down; wider ones are little-endian.
std::uint64_t StoredValue(const FileBytes& file, std::size_t rowStart, std::int64_t column, int bitCount) {
    if (bitCount >= 8) {
        const int bytes = bitCount / 8;
        return LittleEndianAt(file, rowStart + static_cast<std::size_t>(column) * bytes, bytes);
    }
    const std::int64_t bit = column * bitCount;
    const std::uint8_t byte = file[rowStart + static_cast<std::size_t>(bit / 8)];
    // For example, at 4 bits column 3 starts at bit 12. That is byte 1 with shift 8 - 4 - 4 = 0,
    // so the result is the low nibble.
    const int shift = 8 - bitCount - static_cast<int>(bit % 8);
    return static_cast<std::uint64_t>(byte >> shift) & ((1u << bitCount) - 1);
}

std::optional<DecodedFile> DecodeRows(const FileBytes& file, const Headers& headers) {
    // Stored rows are padded to whole 32-bit words.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(headers.width) * headers.bitCount + 31) / 32 * 4;
    const std::uint64_t pixelEnd = headers.pixelOffset + rowBytes * static_cast<std::uint64_t>(headers.rows);
    // The file must hold every row whole, padding included; bytes after them are allowed.
    if (pixelEnd > file.size()) return std::nullopt;
    DecodedFile decoded;
    decoded.picture = EmptyPicture(headers, false);
    decoded.pixelOffset = headers.pixelOffset;
    decoded.pixelEnd = static_cast<std::size_t>(pixelEnd);
    for (std::int64_t row = 0; row < headers.rows; ++row) {
        // A bottom-up file stores the bottom display row first, so display row 0 comes from the
        // last stored row.
        const std::int64_t storedRow = headers.topDown ? row : headers.rows - 1 - row;
        const std::size_t rowStart = headers.pixelOffset + static_cast<std::size_t>(storedRow * rowBytes);
        for (std::int64_t column = 0; column < headers.width; ++column)
            PixelAt(decoded.picture, column, row).value = StoredValue(file, rowStart, column, headers.bitCount);
    }
    return decoded;
}

// Walks a run-length stream; stream rows count from the bottom.
class RunLengthReader {
public:
    RunLengthReader(const FileBytes& fileBytes, const Headers& fileHeaders) : file(fileBytes), headers(fileHeaders) {
        // A stream ends at its declared length, or at the file's end when that comes first or none is given.
        const std::uint64_t declaredEnd = std::uint64_t{headers.pixelOffset} + headers.sizeImage;
        // limit is where Read stops looking for instructions.
        limit =
            headers.sizeImage != 0 && declaredEnd < file.size() ? static_cast<std::size_t>(declaredEnd) : file.size();
        decoded.runLength = true;
        decoded.picture = EmptyPicture(headers, true);
        decoded.pixelOffset = headers.pixelOffset;
    }

    std::optional<DecodedFile> Read() {
        std::size_t position = headers.pixelOffset;
        for (;;) {
            // Stopping exactly at the limit between two instructions is a break-off. A single
            // leftover byte means an instruction is cut and is refused.
            if (position == limit) return BrokenOff(position);
            if (limit - position < 2) return std::nullopt;
            const int first = file[position];
            const int second = file[position + 1];
            position += 2;
            // A first byte above zero is an encoded run: it gives the count, and the second byte
            // gives the value.
            if (first > 0) {
                if (!EncodedRun(first, static_cast<std::uint8_t>(second))) return std::nullopt;
            } else if (second == 0) {
                x = 0;
                // After an end of line, y may equal rows, one past the top. Any pixel written
                // there still fails Fits.
                if (++y > headers.rows) return std::nullopt;
            } else if (second == 1) {
                // End of bitmap: the stream's length includes these two bytes, and pixels not yet
                // written stay skipped.
                decoded.pixelEnd = position;
                return decoded;
            } else if (second == 2) {
                if (limit - position < 2) return std::nullopt;
                // A delta moves right and up by two unsigned bytes. x may land at width, but y
                // must stay below rows.
                x += file[position];
                y += file[position + 1];
                position += 2;
                if (x > headers.width || y >= headers.rows) return std::nullopt;
            } else {
                // An absolute run stores second pixels, padded to an even byte count. For example,
                // RLE4 with 5 pixels takes 3 data bytes, padded to 4.
                const std::size_t dataBytes = headers.bitCount == 8 ? second : (second + 1) / 2;
                const std::size_t paddedBytes = dataBytes + dataBytes % 2;
                if (limit - position < paddedBytes || !AbsoluteRun(second, position)) return std::nullopt;
                position += paddedBytes;
            }
        }
    }

private:
    // The stream ends between two instructions without an end of bitmap: taken only at the file's end.
    std::optional<DecodedFile> BrokenOff(std::size_t position) {
        if (limit != file.size()) return std::nullopt;
        decoded.streamBrokenOff = true;
        decoded.pixelEnd = position;
        return decoded;
    }

    // A run must fit in the current row; runs never wrap to the next one.
    bool Fits(int count) const { return y < headers.rows && x + count <= headers.width; }

    // Stream row y counts from the bottom, so it lands on display row rows - 1 - y.
    void Put(std::uint64_t value) { PixelAt(decoded.picture, x++, headers.rows - 1 - y) = StoredPixel{false, value}; }

    bool EncodedRun(int count, std::uint8_t value) {
        if (!Fits(count)) return false;
        for (int index = 0; index < count; ++index) {
            if (headers.bitCount == 8) {
                Put(value);
            } else {
                // An RLE4 encoded run alternates the high and low nibble of its value. For
                // example, 3 pixels of 0xAB give A, B, A.
                Put(index % 2 == 0 ? value >> 4 : value & 0x0F);
            }
        }
        return true;
    }

    bool AbsoluteRun(int count, std::size_t data) {
        if (!Fits(count)) return false;
        for (int index = 0; index < count; ++index) {
            if (headers.bitCount == 8) {
                Put(file[data + index]);
            } else {
                const std::uint8_t byte = file[data + index / 2];
                // Absolute RLE4 data gives each byte's high nibble first.
                Put(index % 2 == 0 ? byte >> 4 : byte & 0x0F);
            }
        }
        return true;
    }

    // These are references: DecodeStoredPixels builds and uses the reader within one call, so the
    // file and headers outlive it.
    const FileBytes& file;
    const Headers& headers;
    std::size_t limit = 0;
    // The write position in stream coordinates: column from the left, row from the bottom.
    std::int64_t x = 0;
    std::int64_t y = 0;
    DecodedFile decoded;
};

}  // namespace

// Each target pixel reads its mirrored source. A direction that matches none of the three leaves
// source equal to target, which gives a copy.
StoredPicture Mirrored(const StoredPicture& picture, corvane::FlipDirection direction) {
    StoredPicture mirrored = picture;
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            int sourceRow = row;
            int sourceColumn = column;
            const bool both = direction == corvane::FlipDirection::Both;
            if (both || direction == corvane::FlipDirection::TopToBottom) sourceRow = picture.height - 1 - row;
            if (both || direction == corvane::FlipDirection::LeftToRight) sourceColumn = picture.width - 1 - column;
            mirrored.pixels[static_cast<std::size_t>(row) * picture.width + column] =
                picture.At(sourceColumn, sourceRow);
        }
    }
    return mirrored;
}

std::optional<DecodedFile> DecodeStoredPixels(const std::vector<std::uint8_t>& file) {
    const std::optional<Headers> headers = ReadHeaders(file);
    // An offset past the file's end is refused before either decoder indexes from it.
    if (!headers || headers->pixelOffset > file.size()) return std::nullopt;
    // Compression 1 is RLE8 and 2 is RLE4; ReadHeaders has already tied each one to its depth.
    if (headers->compression == 1 || headers->compression == 2) return RunLengthReader(file, *headers).Read();
    return DecodeRows(file, *headers);
}

}  // namespace testing_support
