/*
 * Reads a BMP file's file and info headers without its pixels and answers the width and height
 * they claim. It answers none when a header cannot be read, the signature differs, or a side is
 * below 1.
 */
#include "picture_size.h"

#include <cstdio>

#include "bmp_headers.h"
#include "file_handle.h"

std::optional<PictureSize> ReadPictureSize(const char* path) {
    const corvane::FileHandle file(std::fopen(path, "rb"));
    if (!file) return std::nullopt;
    corvane::BmpFileHeader fileHeader;
    corvane::BmpInfoHeader infoHeader;
    if (!corvane::ReadFileHeaderFields(file.get(), fileHeader) || fileHeader.bfType != corvane::kBmpSignature) {
        return std::nullopt;
    }
    if (!corvane::ReadInfoHeaderFields(file.get(), infoHeader)) return std::nullopt;
    // A negative height is refused here too.
    if (infoHeader.biWidth < 1 || infoHeader.biHeight < 1) return std::nullopt;
    return PictureSize{infoHeader.biWidth, infoHeader.biHeight};
}
