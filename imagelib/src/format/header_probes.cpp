#include <cstdint>

#include <corvane/header_probes.h>

#include "byte_io.h"
#include "header_fields.h"
#include "readable_file.h"

namespace corvane {

namespace {

// One single-byte guarded read per file-header byte, so the info header is read from offset 14
// even when the file header is not a BMP one.
void PassOverFileHeader(std::FILE* file) {
    std::uint8_t scratch = 0;
    for (int index = 0; index < kFileHeaderBytes; ++index) ReadFully(&scratch, 1, 1, file);
}

}  // namespace

BmpFileHeader ReadFileHeader(const char* path) {
    BmpFileHeader header;
    const FileHandle file = OpenReadableFile(path);
    if (!file) {
        header.bfType = 0;
        return header;
    }
    ReadFileHeaderFields(file.get(), header);
    return header;
}

BmpInfoHeader ReadInfoHeader(const char* path) {
    BmpInfoHeader header;
    const FileHandle file = OpenReadableFile(path);
    if (!file) return header;
    PassOverFileHeader(file.get());
    ReadInfoHeaderFields(file.get(), header);
    return header;
}

int ReadBitDepth(const char* path) { return ReadInfoHeader(path).biBitCount; }

}  // namespace corvane
