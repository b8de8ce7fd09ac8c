#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// The header fields of a test file; defaults describe a plain 40-byte-header file.
struct BmpFields {
    std::uint16_t type = 0x4D42;  // "BM"
    std::uint32_t fileSize = 0;
    std::uint32_t offBits = 54;
    std::uint32_t infoSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 3780;
    std::int32_t yPelsPerMeter = 3780;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

// The 54 header bytes of `fields`, little-endian.
Bytes HeaderBytes(const BmpFields& fields);

// Headers followed by `body` (colour table, masks, gap and rows as the test lays them out).
Bytes BuildBmp(const BmpFields& fields, const Bytes& body);

// An OS/2 2.x file of 4 x 2 pixels at 8 bits with a 16-byte info header and 8 colour table entries:
// the first six (black) stand where the 40-byte header's last 24 bytes are read, so that header
// looks whole and uncompressed, and its table seems to start six entries late. The pixels use the
// last two entries, red (bottom row) and blue (top row).
Bytes ShortInfoHeaderFile();

void AppendLittleEndian16(Bytes& bytes, std::uint16_t value);
void AppendLittleEndian32(Bytes& bytes, std::uint32_t value);
std::uint16_t LittleEndian16At(const Bytes& bytes, std::size_t offset);
std::uint32_t LittleEndian32At(const Bytes& bytes, std::size_t offset);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);

// A path below the test data folder of the repository.
std::string TestDataPath(const std::string& relativePath);

// The first `length` bytes of `file`: a file cut short.
inline Bytes CutShort(Bytes file, std::size_t length) {
    file.resize(length);
    return file;
}

}  // namespace testing_support
