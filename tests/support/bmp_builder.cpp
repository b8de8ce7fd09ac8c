/*
 * Writes and reads little-endian integers in byte vectors, assembles BMP files from header fields
 * and a pixel body, and reads and writes whole files as bytes for the tests. HeaderBytes lays down
 * the 14-byte file header and then 40 bytes of info-header fields, whatever infoSize says.
 * BuildBmp appends the body to that, and ShortInfoHeaderFile builds on both.
 */
#include "bmp_builder.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

void AppendLittleEndian16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendLittleEndian32(Bytes& bytes, std::uint32_t value) {
    // Low byte first: 0x12345678 becomes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint16_t LittleEndian16At(const Bytes& bytes, std::size_t offset) {
    // Reads go through at, so a value running past the end throws std::out_of_range.
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

std::uint32_t LittleEndian32At(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Starts from the highest byte at offset + 3 and shifts each lower byte in, so 78 56 34 12
    // reads back as 0x12345678.
    for (int index = 3; index >= 0; --index) value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(index));
    return value;
}

Bytes HeaderBytes(const BmpFields& fields) {
    Bytes bytes;
    AppendLittleEndian16(bytes, fields.type);
    AppendLittleEndian32(bytes, fields.fileSize);
    AppendLittleEndian16(bytes, 0);
    AppendLittleEndian16(bytes, 0);
    AppendLittleEndian32(bytes, fields.offBits);
    AppendLittleEndian32(bytes, fields.infoSize);
    AppendLittleEndian32(bytes, static_cast<std::uint32_t>(fields.width));
    AppendLittleEndian32(bytes, static_cast<std::uint32_t>(fields.height));
    AppendLittleEndian16(bytes, fields.planes);
    AppendLittleEndian16(bytes, fields.bitCount);
    AppendLittleEndian32(bytes, fields.compression);
    AppendLittleEndian32(bytes, fields.sizeImage);
    AppendLittleEndian32(bytes, static_cast<std::uint32_t>(fields.xPelsPerMeter));
    AppendLittleEndian32(bytes, static_cast<std::uint32_t>(fields.yPelsPerMeter));
    AppendLittleEndian32(bytes, fields.clrUsed);
    AppendLittleEndian32(bytes, fields.clrImportant);
    return bytes;
}

Bytes BuildBmp(const BmpFields& fields, const Bytes& body) {
    Bytes bytes = HeaderBytes(fields);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes ShortInfoHeaderFile() {
    constexpr std::uint32_t kInfoSize = 16;
    constexpr std::uint32_t kEntries = 8;
    BmpFields fields;
    fields.infoSize = kInfoSize;
    fields.width = 4;
    fields.height = 2;
    fields.bitCount = 8;
    fields.xPelsPerMeter = 0;  // here and below: the first six table entries, black
    fields.yPelsPerMeter = 0;
    // With a 16-byte info header, the other 24 bytes HeaderBytes writes sit where table entries 0
    // to 5 go. So offBits is 14 + 16 + 32 = 62 and fileSize is 70, equal to 54 header bytes, 8
    // table bytes and 8 pixel bytes.
    fields.offBits = 14 + kInfoSize + 4 * kEntries;
    fields.fileSize = fields.offBits + 8;
    const Bytes table = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0};  // entries 6 (red) and 7 (blue): blue, green, red, reserved
    Bytes body(table.size() + 8, 7);                     // the top row: entry 7
    std::copy(table.begin(), table.end(), body.begin());
    // A positive height stores rows bottom first, so the first four pixel bytes form the bottom
    // row; a 4-byte row needs no padding.
    std::fill_n(body.begin() + static_cast<std::ptrdiff_t>(table.size()), 4, 6);  // the bottom row: entry 6
    return BuildBmp(fields, body);
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream failed, so both throw here; an existing file is
    // truncated first.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string TestDataPath(const std::string& relativePath) {
    // Appended in place: g++ 12 at -O1 under ThreadSanitizer warns, wrongly, of the copy a temporary
    // string would take.
    std::string path = CORVANE_TEST_DATA_DIR;
    path += '/';
    path += relativePath;
    return path;
}

}  // namespace testing_support
