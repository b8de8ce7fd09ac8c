#include <cerrno>
#include <corvane/flip.h>
#include <cstdint>
#include <limits>
#include <system_error>

#include "CorvaneBMPFlip.h"
#include "bmp_layout.h"
#include "checked_math.h"
#include "file_handle.h"
#include "flip_progress.h"
#include "grid_flip.h"
#include "stored_flip.h"
#include "stream.h"

namespace corvane {

namespace {

int DirectionCode(FlipDirection direction) {
    switch (direction) {
        case FlipDirection::TopToBottom: return FlipVertical;
        case FlipDirection::LeftToRight: return FlipHorizontal;
        case FlipDirection::Unmirrored: break;
    }
    return FlipHorizontal + 1;
}

// Regular files are flipped straight from their stored rows, a block at a time, complete or cut
// short; a pipe as input, a file flipped onto itself where no temporary file can be had, and memory
// refused for the blocks go through the pixel grid. Both ways write the same bytes.
int FlipOpenFile(FileHandle& file, const char* outputPath, int direction, FlipProgress& progress) {
    UseLargeStreamBuffer(file.get());
    if (const auto result = FlipStoredRows(file, outputPath, direction, &progress)) return *result;
    if (RegularFileLength(file.get())) std::rewind(file.get());
    progress = FlipProgress{};
    return FlipThroughGrid(file, outputPath, direction, &progress);
}

std::string SystemText(int errorNumber) { return std::generic_category().message(errorNumber); }

// `readError` is the error of a read that failed, 0 when none did.
std::string InputReason(const StoredLayout& layout, int readError) {
    if (readError != 0) return SystemText(readError);
    if (!layout.Accepted()) return DescribeRefusal(layout);
    return "not enough memory for " + std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels";
}

std::string OutputReason(const StoredLayout& layout, int writeError) {
    if (layout.Accepted()) {
        const auto pixelBytes = CheckedMultiply(layout.rowBytes, static_cast<std::uint64_t>(layout.height));
        const auto written =
            pixelBytes ? CheckedAdd(kHeadersBytes + WrittenTableBytes(layout.bitDepth), *pixelBytes) : std::nullopt;
        if (!written || *written > std::numeric_limits<std::uint32_t>::max()) {
            const std::string size = written ? std::to_string(*written) + " bytes" : "more than 2^64 bytes";
            return "the mirror would take " + size + ", and a BMP file holds at most 4 GiB";
        }
    }
    return writeError != 0 ? SystemText(writeError) : "the output cannot be written";
}

}  // namespace

FlipResult FlipFile(const char* inputPath, const char* outputPath, FlipDirection direction) noexcept {
    FlipResult answer;
    FlipProgress progress;
    int code = FlipLoadFailed;
    int readError = 0;
    errno = 0;
    FileHandle file(inputPath != nullptr && *inputPath != '\0' ? std::fopen(inputPath, "rb") : nullptr);
    if (!file) {
        readError = errno != 0 ? errno : ENOENT;
    } else {
        code = FlipOpenFile(file, outputPath, DirectionCode(direction), progress);
        if (code == FlipLoadFailed && file && std::ferror(file.get())) readError = errno != 0 ? errno : EIO;
    }
    const int lastError = errno;
    if (code == FlipFinished) return answer;
    answer.outcome = code == FlipLoadFailed ? FlipOutcome::InputRefused : FlipOutcome::OutputFailed;
    try {
        answer.reason = answer.outcome == FlipOutcome::InputRefused ? InputReason(progress.layout, readError)
                                                                    : OutputReason(progress.layout, lastError);
    } catch (...) {
        // The outcome stands without its words when even they cannot be had.
    }
    return answer;
}

}  // namespace corvane
