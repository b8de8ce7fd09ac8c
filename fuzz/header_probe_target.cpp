// The header probes over any file, and the header readers beneath them over any stream: every field
// is either read whole from its place in the file or keeps its default, and nothing is read beyond
// the bytes given. The probes take a path, so each input is first written to a scratch file.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <corvane/bmp_headers.h>
#include <corvane/header_probes.h>

#include "file_handle.h"
#include "fuzz_target.h"
#include "header_fields.h"
#include "memory_stream.h"

using namespace corvane;

namespace {

// Set once by LLVMFuzzerInitialize; every input overwrites this same file, and it is removed at
// exit.
std::string scratchPath;

void RemoveScratchFile() { unlink(scratchPath.c_str()); }

bool WriteScratchFile(const std::uint8_t* data, std::size_t size) {
    const FileHandle file(std::fopen(scratchPath.c_str(), "wb"));
    // The flush result is checked as well, so a write error that appears only when buffered bytes
    // go out still makes this answer false.
    return file && std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0;
}

// Builds the value from the highest byte down, shifting each earlier one left by 8. For example,
// bytes 0x01 0x02 at offset 0 with bytes 2 give 0x02, then 0x0201.
std::uint32_t LittleEndianAt(const std::uint8_t* data, std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int index = bytes - 1; index >= 0; --index)
        value = (value << 8) | data[offset + static_cast<std::size_t>(index)];
    return value;
}

// Both readers share one stream in order, so the info header reader starts where the file header
// reader stopped. Each result is tied to the total byte count, kFileHeaderBytes and kHeadersBytes.
void CheckReadersOverStream(const std::uint8_t* data, std::size_t size) {
    const FileHandle stream = OpenMemoryForReading(data, size);
    FuzzCheck(stream != nullptr, "a memory stream opens");
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    const bool fileHeaderRead = ReadFileHeaderFields(stream.get(), fileHeader);
    const bool infoHeaderRead = ReadInfoHeaderFields(stream.get(), infoHeader);
    FuzzCheck(fileHeaderRead == (size >= kFileHeaderBytes), "the file header is read exactly when 14 bytes are there");
    FuzzCheck(infoHeaderRead == (size >= kHeadersBytes), "the info header is read exactly when 54 bytes are there");
}

// Expected values come straight from the raw bytes, not from the library. Each field must equal
// its bytes when the input reaches past its last byte; otherwise it must equal the default the
// check names.
void CheckProbes(const std::uint8_t* data, std::size_t size) {
    const BmpFileHeader fileHeader = ReadFileHeader(scratchPath.c_str());
    const BmpInfoHeader infoHeader = ReadInfoHeader(scratchPath.c_str());
    const std::uint32_t expectedType = size >= 2 ? LittleEndianAt(data, 0, 2) : kBmpSignature;
    FuzzCheck(fileHeader.bfType == expectedType, "bfType is the first two bytes, or the default");
    if (size >= kFileHeaderBytes)
        FuzzCheck(fileHeader.bfOffBits == LittleEndianAt(data, 10, 4), "bfOffBits is bytes 10 to 13");
    // biBitCount needs only 30 bytes, fewer than the full headers. So a file of 30 to 53 bytes
    // must still yield its depth, and the probes read fields one by one rather than all or
    // nothing.
    const std::uint32_t expectedBitCount = size >= 30 ? LittleEndianAt(data, 28, 2) : 0;
    FuzzCheck(infoHeader.biBitCount == expectedBitCount,
              "biBitCount is bytes 28 and 29, or 0 when the file ends before");
    const std::uint32_t expectedClrImportant = size >= kHeadersBytes ? LittleEndianAt(data, 50, 4) : 0;
    FuzzCheck(infoHeader.biClrImportant == expectedClrImportant, "biClrImportant is bytes 50 to 53, or the default 0");
    FuzzCheck(ReadBitDepth(scratchPath.c_str()) == infoHeader.biBitCount, "ReadBitDepth answers biBitCount");
}

}  // namespace

// mkstemp fills in the XXXXXX in place, so the pattern then holds the real path. The descriptor is
// closed because each input reopens the file by name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/corvane-probe-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    FuzzCheck(descriptor >= 0, "a scratch file can be made");
    close(descriptor);
    scratchPath = pattern;
    std::atexit(RemoveScratchFile);
    return 0;
}

// The stream check runs on the bytes directly. The probes take a path, so the bytes are then
// written to the scratch file, and a failed write stops the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckReadersOverStream(data, size);
    FuzzCheck(WriteScratchFile(data, size), "the scratch file can be written");
    CheckProbes(data, size);
    return 0;
}
