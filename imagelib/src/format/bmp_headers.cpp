/*
 * Reverses the byte order of the two BMP header structs, and reads and stores their fields as
 * little-endian values. The read functions take the fields from the stream one after another in
 * stored order. The store functions put them at fixed offsets in a byte buffer: the file header
 * fills 14 bytes and the info header 40. Signed fields are swapped and stored through their
 * unsigned 32-bit bit patterns.
 */
#include <corvane/bmp_headers.h>

#include "byte_io.h"
#include "header_fields.h"

namespace corvane {

// For example, 0x1234 becomes 0x3412.
std::uint16_t SwapBytes16(std::uint16_t value) { return static_cast<std::uint16_t>((value >> 8) | (value << 8)); }

std::uint32_t SwapBytes32(std::uint32_t value) {
    // Moves each of the four bytes to the mirrored position; 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

namespace {

std::int32_t SwapSigned32(std::int32_t value) {
    // Swaps the signed value's two's-complement bits through the unsigned swap, so negative
    // heights survive the round trip.
    return static_cast<std::int32_t>(SwapBytes32(static_cast<std::uint32_t>(value)));
}

}  // namespace

// Swaps every field in place; a second call restores the original values.
void BmpFileHeader::SwapByteOrder() {
    bfType = SwapBytes16(bfType);
    bfSize = SwapBytes32(bfSize);
    bfReserved1 = SwapBytes16(bfReserved1);
    bfReserved2 = SwapBytes16(bfReserved2);
    bfOffBits = SwapBytes32(bfOffBits);
}

void BmpInfoHeader::SwapByteOrder() {
    biSize = SwapBytes32(biSize);
    biWidth = SwapSigned32(biWidth);
    biHeight = SwapSigned32(biHeight);
    biPlanes = SwapBytes16(biPlanes);
    biBitCount = SwapBytes16(biBitCount);
    biCompression = SwapBytes32(biCompression);
    biSizeImage = SwapBytes32(biSizeImage);
    biXPelsPerMeter = SwapSigned32(biXPelsPerMeter);
    biYPelsPerMeter = SwapSigned32(biYPelsPerMeter);
    biClrUsed = SwapBytes32(biClrUsed);
    biClrImportant = SwapBytes32(biClrImportant);
}

bool ReadFileHeaderFields(std::FILE* file, BmpFileHeader& header) {
    // `&=` does not short-circuit, so every field is read even after one read fails, and the
    // result is false if any of them failed.
    bool allRead = ReadLittleEndian16(file, header.bfType);
    allRead &= ReadLittleEndian32(file, header.bfSize);
    allRead &= ReadLittleEndian16(file, header.bfReserved1);
    allRead &= ReadLittleEndian16(file, header.bfReserved2);
    allRead &= ReadLittleEndian32(file, header.bfOffBits);
    return allRead;
}

bool ReadInfoHeaderFields(std::FILE* file, BmpInfoHeader& header) {
    // Same pattern as the file header: all eleven fields are attempted in stored order.
    bool allRead = ReadLittleEndian32(file, header.biSize);
    allRead &= ReadLittleEndian32(file, header.biWidth);
    allRead &= ReadLittleEndian32(file, header.biHeight);
    allRead &= ReadLittleEndian16(file, header.biPlanes);
    allRead &= ReadLittleEndian16(file, header.biBitCount);
    allRead &= ReadLittleEndian32(file, header.biCompression);
    allRead &= ReadLittleEndian32(file, header.biSizeImage);
    allRead &= ReadLittleEndian32(file, header.biXPelsPerMeter);
    allRead &= ReadLittleEndian32(file, header.biYPelsPerMeter);
    allRead &= ReadLittleEndian32(file, header.biClrUsed);
    allRead &= ReadLittleEndian32(file, header.biClrImportant);
    return allRead;
}

void StoreFileHeader(const BmpFileHeader& header, std::uint8_t* destination) {
    // Offsets 0, 2, 6, 8 and 10 with widths 2, 4, 2, 2 and 4 fill exactly the 14 file-header
    // bytes.
    StoreLittleEndian16(destination + 0, header.bfType);
    StoreLittleEndian32(destination + 2, header.bfSize);
    StoreLittleEndian16(destination + 6, header.bfReserved1);
    StoreLittleEndian16(destination + 8, header.bfReserved2);
    StoreLittleEndian32(destination + 10, header.bfOffBits);
}

void StoreInfoHeader(const BmpInfoHeader& header, std::uint8_t* destination) {
    // Offsets run from 0 to 36 over the 40 info-header bytes; signed fields become uint32 by
    // modular conversion, which keeps their bits.
    StoreLittleEndian32(destination + 0, header.biSize);
    StoreLittleEndian32(destination + 4, static_cast<std::uint32_t>(header.biWidth));
    StoreLittleEndian32(destination + 8, static_cast<std::uint32_t>(header.biHeight));
    StoreLittleEndian16(destination + 12, header.biPlanes);
    StoreLittleEndian16(destination + 14, header.biBitCount);
    StoreLittleEndian32(destination + 16, header.biCompression);
    StoreLittleEndian32(destination + 20, header.biSizeImage);
    StoreLittleEndian32(destination + 24, static_cast<std::uint32_t>(header.biXPelsPerMeter));
    StoreLittleEndian32(destination + 28, static_cast<std::uint32_t>(header.biYPelsPerMeter));
    StoreLittleEndian32(destination + 32, header.biClrUsed);
    StoreLittleEndian32(destination + 36, header.biClrImportant);
}

}  // namespace corvane
