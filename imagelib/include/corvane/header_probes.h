#pragma once

// Looking into a BMP file without loading its pixels. Each probe opens the file, reads, closes it
// and keeps nothing; none checks what it reads.
// Threads: probes keep no state, so any number may run at once on any threads.

#include <corvane/bmp_headers.h>

namespace corvane {

// The 14-byte file header as stored. bfType is 0 when the file cannot be opened (a null or empty
// path, a directory or any other path that opens but cannot be read counts as such); fields beyond
// the end of the file keep their defaults.
BmpFileHeader ReadFileHeader(const char* path);

// The info header: always the bytes at offsets 14 to 53, whatever the file header says. The
// default record when the file cannot be opened; fields beyond the end keep their defaults.
BmpInfoHeader ReadInfoHeader(const char* path);

// biBitCount of ReadInfoHeader, widened without sign: 0 when the file cannot be opened or ends
// before the field.
int ReadBitDepth(const char* path);

}  // namespace corvane
