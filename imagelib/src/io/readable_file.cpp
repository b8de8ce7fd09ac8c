#include "readable_file.h"

namespace corvane {

namespace {

// Reads one byte and puts it back: false only when the read itself fails, not at the end of an
// empty file.
bool FirstReadSucceeds(std::FILE* file) {
    const int first = std::fgetc(file);
    if (first == EOF) return std::ferror(file) == 0;
    return std::ungetc(first, file) != EOF;
}

}  // namespace

FileHandle OpenReadableFile(const char* path) {
    FileHandle file = OpenForReading(path);
    if (!file || !FirstReadSucceeds(file.get())) return nullptr;
    return file;
}

}  // namespace corvane
