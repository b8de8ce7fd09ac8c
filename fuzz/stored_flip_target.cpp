// The two ways of flipping a file, on arbitrary bytes: the flip that works on stored rows must
// answer what loading, mirroring and saving answer and write the same bytes, in every direction,
// whenever it takes the file.

#include <unistd.h>

#include <string>
#include <vector>

#include "CorvaneBMPFlip.h"
#include "file_handle.h"
#include "fuzz_target.h"
#include "grid_flip.h"
#include "pixel_limit.h"
#include "stored_flip.h"

using namespace corvane;

namespace {

std::string ScratchPath(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/corvane-stored-flip-" + std::to_string(getpid()) + "-" +
           name;
}

const std::string kInput = ScratchPath("input.bmp");
const std::string kGridOutput = ScratchPath("grid.bmp");
const std::string kStoredOutput = ScratchPath("stored.bmp");

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FileHandle file(std::fopen(path.c_str(), "wb"));
    FuzzCheck(file && (size == 0 || std::fwrite(data, 1, size, file.get()) == size), "the scratch file can be written");
}

std::vector<std::uint8_t> ReadAndRemove(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (FileHandle file{std::fopen(path.c_str(), "rb")}) {
        std::uint8_t chunk[65536];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::remove(path.c_str());
    return bytes;
}

void CompareWays(int direction) {
    int gridResult = 0;
    {
        FileHandle input(std::fopen(kInput.c_str(), "rb"));
        gridResult = FlipThroughGrid(input, kGridOutput.c_str(), direction);
    }
    std::optional<int> storedResult;
    {
        FileHandle input(std::fopen(kInput.c_str(), "rb"));
        storedResult = FlipStoredRows(input, kStoredOutput.c_str(), direction);
    }
    const std::vector<std::uint8_t> gridBytes = ReadAndRemove(kGridOutput);
    const std::vector<std::uint8_t> storedBytes = ReadAndRemove(kStoredOutput);
    if (!storedResult) {
        FuzzCheck(storedBytes.empty(), "a way that hands the file back writes nothing");
        return;
    }
    FuzzCheck(*storedResult == gridResult, "both ways answer the same result");
    FuzzCheck(storedBytes == gridBytes, "both ways write the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The grid way holds the whole picture; both ways refuse beyond the limit alike.
    SetPixelLimit(kFuzzPixelLimit / 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(kInput, data, size);
    for (int direction : {0, 1, 2}) CompareWays(direction);  // vertical, horizontal, unmirrored
    std::remove(kInput.c_str());
    return 0;
}
