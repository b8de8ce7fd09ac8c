// The exact flip on arbitrary bytes, in both directions and unmirrored: nothing crashes; a file flipped
// unmirrored is copied byte for byte; an uncompressed file held whole comes back byte for byte when
// flipped twice; wherever the tests' own decoder reads the input, the output holds its pixels
// mirrored; and the same bytes flipped from memory give the same answer and the same file.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <corvane/exact_flip.h>

#include "file_handle.h"
#include "fuzz_target.h"
#include "memory_stream.h"
#include "reference_decoder.h"

using namespace corvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ScratchPath(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/corvane-exact-flip-" + std::to_string(getpid()) + "-" +
           name;
}

const std::string kInput = ScratchPath("input.bmp");
const std::string kOnce = ScratchPath("once.bmp");
const std::string kTwice = ScratchPath("twice.bmp");

void WriteFile(const std::string& path, const Bytes& bytes) {
    FileHandle file(std::fopen(path.c_str(), "wb"));
    FuzzCheck(file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size()),
              "the scratch file can be written");
}

Bytes ReadAndRemove(const std::string& path) {
    Bytes bytes;
    if (FileHandle file{std::fopen(path.c_str(), "rb")}) {
        std::uint8_t chunk[65536];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::remove(path.c_str());
    return bytes;
}

// The pixel limit bounds every output but one of a file that ends before its pixels start: filled
// in, that gap alone may take up to 4 GiB of zero bytes, so such a file is refused as cut short.
FlipOptions FuzzOptions(const ExactLayout& layout) {
    FlipOptions options;
    options.maxPixels = kFuzzPixelLimit;
    options.refuseCutShort = layout.pixelOffset > layout.fileLength;
    return options;
}

// The flip of the same bytes from a memory stream into a growing block answers as the file's flip
// and writes the same bytes.
void CheckStreamFlip(const Bytes& input, const ExactLayout& layout, FlipDirection direction, const FlipResult& fromFile,
                     const Bytes& output) {
    char* block = nullptr;
    std::size_t size = 0;
    FlipResult fromStream;
    {
        const FileHandle source = OpenMemoryForReading(input.data(), input.size());
        const FileHandle target(open_memstream(&block, &size));
        FuzzCheck(source && target, "memory streams can be opened");
        fromStream = FlipStreamExactly(source.get(), input.size(), target.get(), direction, FuzzOptions(layout));
    }
    const Bytes written(block, block + size);
    std::free(block);
    FuzzCheck(fromStream.outcome == fromFile.outcome && fromStream.reason == fromFile.reason,
              "the flip from memory answers as the file's");
    FuzzCheck(!fromFile || written == output, "the flip from memory writes the file's bytes");
}

// Flips `input` (already at kInput) and checks what every flipped file must keep.
void CheckFlip(const Bytes& input, const ExactLayout& layout, FlipDirection direction) {
    const FlipResult once = FlipFileExactly(kInput.c_str(), kOnce.c_str(), direction, FuzzOptions(layout));
    const Bytes output = ReadAndRemove(kOnce);
    CheckStreamFlip(input, layout, direction, once, output);
    if (!once) return;
    if (direction == FlipDirection::Unmirrored) {
        FuzzCheck(once.missingRows != 0 || layout.RunLength() || output == input, "unmirrored copies the file");
        return;
    }
    if (!layout.RunLength() && once.missingRows == 0) {
        WriteFile(kOnce, output);
        const FlipResult twice = FlipFileExactly(kOnce.c_str(), kTwice.c_str(), direction, FuzzOptions(layout));
        std::remove(kOnce.c_str());
        FuzzCheck(static_cast<bool>(twice), "a flipped file flips again");
        FuzzCheck(ReadAndRemove(kTwice) == input, "flipping twice gives the input back");
    }
    const auto before = testing_support::DecodeStoredPixels(input);
    if (!before || before->streamBrokenOff) return;
    const auto after = testing_support::DecodeStoredPixels(output);
    FuzzCheck(after.has_value(), "the output of a readable input is readable");
    FuzzCheck(after->picture == testing_support::Mirrored(before->picture, direction),
              "the output holds the input's pixels mirrored");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes input(data, data + size);
    WriteFile(kInput, input);
    const ExactLayout layout = ReadExactLayout(kInput.c_str());
    for (const FlipDirection direction :
         {FlipDirection::TopToBottom, FlipDirection::LeftToRight, FlipDirection::Unmirrored, FlipDirection::Both})
        CheckFlip(input, layout, direction);
    std::remove(kInput.c_str());
    return 0;
}
