#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CorvaneBMPFlip.h"
#include "file_position.h"
#include "host_io.h"
#include "jobs.h"
#include "stored_parts.h"
#include "temporary_file.h"
#include "utf.h"

namespace {

static_assert(sizeof(BMPFlipChar) == sizeof(char16_t), "BMPFlip takes 16-bit code units");

// Rows the headers promise that a file of `fileLength` bytes does not hold completely; 0 for a
// complete file, a refused one, or one whose length is unknown.
std::uint64_t MissingRows(const corvane::StoredLayout& layout, std::optional<std::uint64_t> fileLength) {
    if (!layout.Accepted() || !fileLength || layout.rowBytes == 0) return 0;
    const auto height = static_cast<std::uint64_t>(layout.height);
    const std::uint64_t rowsBytes = *fileLength > layout.pixelOffset ? *fileLength - layout.pixelOffset : 0;
    return height - std::min(height, rowsBytes / layout.rowBytes);
}

std::uint64_t Pixels(const corvane::StoredLayout& layout) {
    if (layout.width < 1 || layout.height < 1) return 0;
    return static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(layout.height);
}

const BMPFlipChar* AsFlipPath(const std::u16string& path) { return reinterpret_cast<const BMPFlipChar*>(path.c_str()); }

bool IsStandardStream(const std::string& path) { return path == kStandardStreamPath; }

// Pipes, FIFOs and devices give their bytes only once, but BMPFlip may read its input more than
// once: such an input's picture is copied once into a temporary file, which BMPFlip then reads.
bool ReadableOnlyOnce(const std::string& path) {
    if (IsStandardStream(path)) return true;
    std::error_code error;
    const auto status = std::filesystem::status(PathFromUtf8(path), error);
    return !error && !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status);
}

// What becomes of an input cut short in its rows: the library fills the missing rows in, so it is
// flipped with a warning, or refused when the user asked for whole files only.
struct CutShortVerdict {
    std::optional<FlipFailure> refusal;  // with --strict
    std::string warning;                 // the line for standard error once the flip is done
};

CutShortVerdict JudgeCutShort(const std::filesystem::path& input, const std::string& shownInput, bool refuse) {
    const InputHeaders headers = ReadInputHeaders(input);
    if (headers.missingRows == 0) return {};
    if (refuse) return {ReportCutShort(shownInput, headers.missingRows, headers.layout.height), ""};
    return {std::nullopt, CutShortWarning(shownInput, headers.missingRows, headers.layout.height)};
}

class SingleFlip {
public:
    explicit SingleFlip(const FlipRequest& flipRequest) : request(flipRequest) {}

    FlipOutcome Run() {
        std::optional<FlipFailure> failure = PrepareInput();
        CutShortVerdict cutShort;
        if (!failure) cutShort = JudgeCutShort(FlippedInput(), ShownInput(), request.refuseCutShort);
        if (!failure) failure = cutShort.refusal;
        if (!failure) failure = PrepareOutput();
        if (!failure) failure = Flip();
        if (!failure) failure = DeliverOutput();
        return {failure, inputBytes, failure ? std::string() : cutShort.warning};
    }

private:
    std::string ShownInput() const {
        return IsStandardStream(request.inputPath) ? kStandardInputName : QuoteName(request.inputPath);
    }
    std::string ShownOutput() const {
        return IsStandardStream(request.outputPath) ? kStandardOutputName : QuoteName(request.outputPath);
    }
    std::filesystem::path FlippedInput() const {
        return inputCopy ? inputCopy->Path() : PathFromUtf8(request.inputPath);
    }

    std::optional<FlipFailure> PrepareInput() {
        if (ReadableOnlyOnce(request.inputPath)) return StageInput();
        const auto wide = Utf8ToUtf16(request.inputPath);
        if (!wide) return ReportFailure(Failure::CannotRead, ShownInput());
        flipInput = *wide;
        std::error_code error;
        const auto size = std::filesystem::file_size(PathFromUtf8(request.inputPath), error);
        inputBytes = error ? 0 : size;
        return CheckHeaders(PathFromUtf8(request.inputPath));
    }

    // What the headers alone refuse, before BMPFlip reads a row: a picture beyond the pixel limit
    // (the shared library exports no way to set its own), and one whose mirror would not fit a BMP
    // file.
    std::optional<FlipFailure> CheckHeaders(const std::filesystem::path& input) const {
        const InputHeaders headers = ReadInputHeaders(input);
        if (!headers.layout.Accepted()) return std::nullopt;
        if (request.allowance.Refuses(headers.layout, FlipHoldsPictureWhole(input, PathFromUtf8(request.outputPath)))) {
            return ReportPictureTooLarge(headers.layout, request.allowance.maxPixels, ShownInput());
        }
        const std::string oversize = OversizeReason(headers.layout);
        if (!oversize.empty()) return ReportFailure(Failure::CannotWrite, ShownOutput(), oversize);
        return std::nullopt;
    }

    std::optional<FlipFailure> StageInput() {
        FileHandle opened;
        std::FILE* source = stdin;
        if (IsStandardStream(request.inputPath)) {
            UseBinaryMode(stdin);
        } else {
            opened = OpenFile(PathFromUtf8(request.inputPath), "rb");
            source = opened.get();
        }
        if (source == nullptr) {
            return ReportFailure(Failure::CannotRead, ShownInput(),
                                 ReadInputHeaders(PathFromUtf8(request.inputPath)).ReadFailureReason());
        }
        StagedInput staged = StagePicture(source, request.allowance, StagedNames{ShownInput(), ShownOutput()});
        inputBytes = staged.bytesRead;
        if (staged.failure) return staged.failure;
        inputCopy = std::move(staged.copy);
        const auto wide = PathForFlip(inputCopy->Path());
        if (!wide) return ReportFailure(Failure::CannotCopyInput, ShownInput());
        flipInput = *wide;
        return std::nullopt;
    }

    std::optional<FlipFailure> PrepareOutput() {
        if (!IsStandardStream(request.outputPath)) {
            const auto wide = Utf8ToUtf16(request.outputPath);
            if (!wide) return ReportFailure(Failure::CannotWrite, ShownOutput());
            flipOutput = *wide;
            return std::nullopt;
        }
        if (const auto direct = DirectStandardOutputPath()) {
            flipOutput = *direct;
            return std::nullopt;
        }
        int errorNumber = 0;
        outputCopy = TemporaryFile::Create(errorNumber);
        if (!outputCopy) return ReportFailure(Failure::CannotWrite, kStandardOutputName, SystemReason(errorNumber));
        const auto wide = PathForFlip(outputCopy->Path());
        if (!wide) return ReportFailure(Failure::CannotWrite, kStandardOutputName);
        flipOutput = *wide;
        return std::nullopt;
    }

    std::optional<FlipFailure> Flip() const {
        switch (BMPFlip(AsFlipPath(flipInput), AsFlipPath(flipOutput), request.direction)) {
            case FlipFinished: return std::nullopt;
            case FlipLoadFailed:
                return ReportFailure(Failure::CannotRead, ShownInput(),
                                     ReadInputHeaders(FlippedInput()).ReadFailureReason());
            default: return ReportFailure(Failure::CannotWrite, ShownOutput(), WriteFailureReason());
        }
    }

    // A mirror too large for the format is the input's doing, whatever the output; for standard
    // output the file system can tell nothing more.
    std::string WriteFailureReason() const {
        std::string reason = OversizeReason(ReadInputHeaders(FlippedInput()).layout);
        if (reason.empty() && !IsStandardStream(request.outputPath)) {
            const int refusal = OutputRefusal(PathFromUtf8(request.outputPath), inputBytes);
            if (refusal != 0) reason = SystemReason(refusal);
        }
        return reason;
    }

    // The mirror goes to the descriptor the tool was given, at the position and in the mode the
    // shell set up (appending, say), after whatever was written there before.
    std::optional<FlipFailure> DeliverOutput() const {
        if (!outputCopy) return std::nullopt;
        errno = 0;
        const FileHandle mirror = OpenFile(outputCopy->Path(), "rb");
        if (!mirror) return ReportFailure(Failure::CannotWrite, kStandardOutputName, SystemReason(errno));
        UseBinaryMode(stdout);
        std::uint64_t copied = 0;
        int errorNumber = 0;
        const bool delivered =
            CopyStream(mirror.get(), stdout, kWholeStream, copied, errorNumber) == CopyResult::Copied &&
            std::fflush(stdout) == 0;
        if (delivered) return std::nullopt;
        return ReportFailure(Failure::CannotWrite, kStandardOutputName);
    }

    const FlipRequest& request;
    std::optional<TemporaryFile> inputCopy;   // a pipe's or standard input's picture
    std::optional<TemporaryFile> outputCopy;  // the mirror on its way to standard output
    std::u16string flipInput;
    std::u16string flipOutput;
    std::uint64_t inputBytes = 0;
};

}  // namespace

bool PixelAllowance::Refuses(const corvane::StoredLayout& layout, bool heldWhole) const {
    if (maxPixels == 0 || Pixels(layout) <= maxPixels) return false;
    return givenByUser || heldWhole;
}

InputHeaders ReadInputHeaders(const std::filesystem::path& path) {
    InputHeaders headers;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        headers.openError = EISDIR;
        return headers;
    }
    errno = 0;
    const FileHandle file = OpenFile(path, "rb");
    if (!file) {
        headers.openError = errno != 0 ? errno : ENOENT;
        return headers;
    }
    const std::optional<std::uint64_t> fileLength = corvane::RegularFileLength(file.get());
    headers.layout = corvane::ReadStoredHeaders(file.get(), fileLength).layout;
    headers.missingRows = MissingRows(headers.layout, fileLength);
    return headers;
}

FlipOutcome FlipOneFile(const FlipRequest& request) { return SingleFlip(request).Run(); }
