// The two ways of flipping a file, on arbitrary bytes: the flip that works on stored rows must
// answer what loading, mirroring and saving answer and write the same bytes, in every direction,
// whenever it takes the file. The input's last byte also chooses the stored way's block size (down
// to one byte, so that rows are cut into pieces and pictures span many blocks), whether it writes
// to a pipe, which it fills in order, and whether the row kernels keep to their portable code; the
// byte before it, whether rows that need no change are copied by gathered writes and whether blocks
// move at their offsets or through the streams' buffers. The stored way also flips a copy of the input onto itself, written in place from a staged copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <corvane/pixel_limit.h>

#include "file_handle.h"
#include "fuzz_target.h"
#include "row_kernels.h"
#include "way_runner.h"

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
const std::string kPipe = ScratchPath("pipe");
const std::string kSelf = ScratchPath("self.bmp");

// How the stored way is run on an input.
struct StoredWaySetting {
    StoredFlipOptions options;
    bool toPipe = false;
    bool vectorKernels = true;
};

StoredWaySetting SettingOf(const std::uint8_t* data, std::size_t size) {
    StoredWaySetting setting;
    if (size == 0) return setting;
    const std::uint8_t control = data[size - 1];
    if ((control & 0x3F) < 0x30) setting.options.blockBytes = 1u + (control & 0x3Fu) * ((control & 0x3Fu) / 8u + 1u);
    setting.toPipe = (control & 0x40) != 0;
    setting.vectorKernels = (control & 0x80) == 0;
    // The byte before picks how blocks move: without gathered copies, and through the streams.
    const std::uint8_t blockWay = size > 1 ? data[size - 2] : 0;
    setting.options.gatheredCopy = (blockWay & 0x01) == 0;
    if ((blockWay & 0x02) != 0) setting.options.blockIo = BlockIo::ThroughStream;
    return setting;
}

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

// Reads everything written to the named pipe while the stored way writes to it. The reader holds a
// writing end of its own until the flip is over, so that it meets the end only after the flip.
class PipeOutput {
public:
    PipeOutput() {
        FuzzCheck(mkfifo(kPipe.c_str(), 0600) == 0, "the pipe can be made");
        readEnd = open(kPipe.c_str(), O_RDONLY | O_NONBLOCK);
        ownWriteEnd = open(kPipe.c_str(), O_WRONLY);
        FuzzCheck(readEnd >= 0 && ownWriteEnd >= 0 && fcntl(readEnd, F_SETFL, 0) == 0, "the pipe can be opened");
        reader = std::thread([this] {
            std::uint8_t chunk[65536];
            for (ssize_t got; (got = read(readEnd, chunk, sizeof chunk)) != 0;)
                if (got > 0) bytes.insert(bytes.end(), chunk, chunk + got);
        });
    }
    // Everything written once the flip is over.
    std::vector<std::uint8_t> Finish() {
        close(ownWriteEnd);
        reader.join();
        close(readEnd);
        std::remove(kPipe.c_str());
        return bytes;
    }

private:
    int readEnd = -1;
    int ownWriteEnd = -1;
    std::vector<std::uint8_t> bytes;
    std::thread reader;
};

void CompareWays(FlipDirection direction, const StoredWaySetting& setting) {
    const WayOutcome gridResult = testing_support::FlipByGrid(kInput, kGridOutput, direction);
    WayOutcome storedResult = WayOutcome::Declined;
    std::vector<std::uint8_t> storedBytes;
    if (setting.toPipe) {
        PipeOutput pipe;
        storedResult = testing_support::FlipByStoredRows(kInput, kPipe, direction, setting.options);
        storedBytes = pipe.Finish();
    } else {
        storedResult = testing_support::FlipByStoredRows(kInput, kStoredOutput, direction, setting.options);
        storedBytes = ReadAndRemove(kStoredOutput);
    }
    const std::vector<std::uint8_t> gridBytes = ReadAndRemove(kGridOutput);
    if (storedResult == WayOutcome::Declined) {
        FuzzCheck(storedBytes.empty(), "a way that hands the file back writes nothing");
        return;
    }
    // A picture whose output would not fit the size fields is refused by the stored way before it
    // writes; the grid way may answer first that it cannot hold the picture.
    if (storedResult == WayOutcome::OutputFailed && storedBytes.empty() && gridResult == WayOutcome::InputRefused)
        return;
    FuzzCheck(storedResult == gridResult, "both ways answer the same result");
    // A pipe keeps what was written before a failure; a replaced file keeps nothing.
    if (storedResult == WayOutcome::Flipped || !setting.toPipe)
        FuzzCheck(storedBytes == gridBytes, "both ways write the same bytes");
}

#if defined(__linux__)
// The stored way onto the input itself answers what it answers into another file, and leaves the
// grid way's bytes, or the input as it was when it refused it.
void CompareInPlace(FlipDirection direction, const StoredWaySetting& setting, const std::uint8_t* data,
                    std::size_t size) {
    WriteFile(kSelf, data, size);
    const WayOutcome storedResult =
        testing_support::FlipByStoredRows(kInput, kStoredOutput, direction, setting.options);
    const std::vector<std::uint8_t> storedBytes = ReadAndRemove(kStoredOutput);
    const WayOutcome inPlaceResult = testing_support::FlipInPlaceByStoredRows(kSelf, direction, setting.options);
    const std::vector<std::uint8_t> inPlaceBytes = ReadAndRemove(kSelf);
    if (storedResult == WayOutcome::Declined) return;
    FuzzCheck(inPlaceResult == storedResult, "the flip in place answers what the stored way answers");
    if (inPlaceResult == WayOutcome::Flipped) {
        FuzzCheck(inPlaceBytes == storedBytes, "the flip in place writes the same bytes");
    } else if (inPlaceResult == WayOutcome::InputRefused) {
        FuzzCheck(inPlaceBytes == std::vector<std::uint8_t>(data, data + size), "a refused file stays as it was");
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The grid way holds the whole picture; both ways refuse beyond the limit alike.
    SetPixelLimit(kFuzzPixelLimit / 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(kInput, data, size);
    const StoredWaySetting setting = SettingOf(data, size);
    AllowVectorKernels(setting.vectorKernels);
    for (const FlipDirection direction :
         {FlipDirection::TopToBottom, FlipDirection::LeftToRight, FlipDirection::Unmirrored, FlipDirection::Both}) {
        CompareWays(direction, setting);
#if defined(__linux__)
        if (!setting.toPipe) CompareInPlace(direction, setting, data, size);
#endif
    }
    std::remove(kInput.c_str());
    return 0;
}
