#pragma once

// Header fields between a stream or a buffer and the header records, one little-endian field at a
// time.

#include <cstdint>
#include <cstdio>

#include <corvane/bmp_headers.h>

namespace corvane {

// Reads the five file-header fields in file order, each with its own guarded read. A field whose
// bytes do not all arrive keeps its value. Answers true when every field was read.
bool ReadFileHeaderFields(std::FILE* file, BmpFileHeader& header);

// Reads the eleven info-header fields in file order; every read is attempted even after one fails.
bool ReadInfoHeaderFields(std::FILE* file, BmpInfoHeader& header);

// Store the headers as little-endian bytes: 14 bytes for the file header, 40 for the info header.
void StoreFileHeader(const BmpFileHeader& header, std::uint8_t* destination);
void StoreInfoHeader(const BmpInfoHeader& header, std::uint8_t* destination);

}  // namespace corvane
