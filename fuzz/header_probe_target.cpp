// The header readers over any bytes: every field is either read whole or keeps its default, and
// nothing is read beyond the bytes given.

#include "bmp_headers.h"
#include "fuzz_target.h"
#include "memory_stream.h"

using namespace corvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FileHandle stream = OpenMemoryForReading(data, size);
    FuzzCheck(stream != nullptr, "a memory stream opens");
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    const bool fileHeaderRead = ReadFileHeaderFields(stream.get(), fileHeader);
    const bool infoHeaderRead = ReadInfoHeaderFields(stream.get(), infoHeader);
    FuzzCheck(fileHeaderRead == (size >= kFileHeaderBytes), "the file header is read exactly when 14 bytes are there");
    FuzzCheck(infoHeaderRead == (size >= kHeadersBytes), "the info header is read exactly when 54 bytes are there");
    if (size >= kHeadersBytes) {
        FuzzCheck(fileHeader.bfType == (data[0] | data[1] << 8), "bfType is the first two bytes, little-endian");
        FuzzCheck(infoHeader.biBitCount == (data[28] | data[29] << 8), "biBitCount is bytes 28 and 29, little-endian");
    }
    return 0;
}
