#include "single_flip.h"

#include <cstdio>
#include <filesystem>

#include "CorvaneBMPFlip.h"
#include "cut_short.h"
#include "failure_reason.h"
#include "host_paths.h"
#include "input_headers.h"
#include "quoted_name.h"
#include "standard_streams.h"
#include "stream_copy.h"
#include "temporary_file.h"
#include "utf8_to_utf16.h"

namespace {

static_assert(sizeof(BMPFlipChar) == sizeof(char16_t), "BMPFlip takes 16-bit code units");

// Enough for every header the size check reads, so that an oversized picture arriving through a
// pipe is refused before the rest of it is copied.
constexpr std::uint64_t kHeadBytes = 64 * 1024;

const char* const kStandardInputName = "standard input";
const char* const kStandardOutputName = "standard output";

const BMPFlipChar* AsFlipPath(const std::u16string& path) { return reinterpret_cast<const BMPFlipChar*>(path.c_str()); }

bool IsStandardStream(const std::string& path) { return path == kStandardStreamPath; }

// Pipes, FIFOs and devices give their bytes only once, but the size check and BMPFlip both read
// the input: such an input is read once into a temporary file, which both then read.
bool ReadableOnlyOnce(const std::string& path) {
    if (IsStandardStream(path)) return true;
    std::error_code error;
    const auto status = std::filesystem::status(PathFromUtf8(path), error);
    return !error && !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status);
}

// The library itself sets no pixel limit, and the tool cannot reach into it to set one, so the
// tool looks at the picture's size before handing the file over.
std::optional<FlipFailure> CheckPictureSize(const std::filesystem::path& path, const PixelAllowance& allowance,
                                            const std::string& shown) {
    if (allowance.maxPixels == 0) return std::nullopt;
    const InputHeaders headers = ReadInputHeaders(path);
    if (!headers.layout.Accepted() || !allowance.Refuses(headers)) return std::nullopt;
    return ReportPictureTooLarge(headers, allowance.maxPixels, shown);
}

std::optional<FlipFailure> FailureOfCopy(CopyResult result, const std::string& shown) {
    switch (result) {
        case CopyResult::Copied: return std::nullopt;
        case CopyResult::ReadFailed: return ReportFailure(Failure::CannotRead, shown);
        case CopyResult::WriteFailed: return ReportFailure(Failure::CannotCopyInput, shown);
    }
    return ReportFailure(Failure::CannotCopyInput, shown);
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
    std::string ShownOutput() const { return outputCopy ? kStandardOutputName : QuoteName(request.outputPath); }
    std::filesystem::path FlippedInput() const {
        return inputCopy ? inputCopy->Path() : PathFromUtf8(request.inputPath);
    }
    std::filesystem::path FlippedOutput() const {
        return outputCopy ? outputCopy->Path() : PathFromUtf8(request.outputPath);
    }

    std::optional<FlipFailure> PrepareInput() {
        if (ReadableOnlyOnce(request.inputPath)) return StageInput();
        const auto wide = Utf8ToUtf16(request.inputPath);
        if (!wide) return ReportFailure(Failure::CannotRead, ShownInput());
        flipInput = *wide;
        std::error_code error;
        const auto size = std::filesystem::file_size(PathFromUtf8(request.inputPath), error);
        inputBytes = error ? 0 : size;
        return CheckPictureSize(PathFromUtf8(request.inputPath), request.allowance, ShownInput());
    }

    std::optional<FlipFailure> StageInput() {
        corvane::FileHandle opened;
        std::FILE* source = stdin;
        if (IsStandardStream(request.inputPath)) {
            UseBinaryMode(stdin);
        } else {
            opened = OpenFile(PathFromUtf8(request.inputPath), "rb");
            source = opened.get();
        }
        if (source == nullptr) {
            return ReportFailure(Failure::CannotRead, ShownInput(),
                                 ReadFailureReason(ReadInputHeaders(PathFromUtf8(request.inputPath))));
        }
        inputCopy = TemporaryFile::Create();
        const auto wide = inputCopy ? PathForFlip(inputCopy->Path()) : std::nullopt;
        if (!wide) return ReportFailure(Failure::CannotCopyInput, ShownInput());
        flipInput = *wide;
        return CopyInTwoSteps(source);
    }

    // The headers first, checked against a limit the user gave; the rest only for a picture within
    // it. Whether the default limit applies is known once the whole copy shows every row there.
    std::optional<FlipFailure> CopyInTwoSteps(std::FILE* source) {
        corvane::FileHandle target = OpenFile(inputCopy->Path(), "wb");
        if (!target) return ReportFailure(Failure::CannotCopyInput, ShownInput());
        CopyResult result = CopyStream(source, target.get(), kHeadBytes, inputBytes);
        if (result == CopyResult::Copied && std::fflush(target.get()) != 0) result = CopyResult::WriteFailed;
        if (result == CopyResult::Copied) {
            if (request.allowance.givenByUser) {
                if (auto refusal = CheckPictureSize(inputCopy->Path(), request.allowance, ShownInput())) return refusal;
            }
            result = CopyStream(source, target.get(), kWholeStream, inputBytes);
        }
        if (result == CopyResult::Copied && std::fclose(target.release()) != 0) result = CopyResult::WriteFailed;
        if (auto failure = FailureOfCopy(result, ShownInput())) return failure;
        return CheckPictureSize(inputCopy->Path(), request.allowance, ShownInput());
    }

    std::optional<FlipFailure> PrepareOutput() {
        if (IsStandardStream(request.outputPath)) {
            outputCopy = TemporaryFile::Create();
            const auto wide = outputCopy ? PathForFlip(outputCopy->Path()) : std::nullopt;
            if (!wide) return ReportFailure(Failure::CannotWrite, kStandardOutputName);
            flipOutput = *wide;
            return std::nullopt;
        }
        const auto wide = Utf8ToUtf16(request.outputPath);
        if (!wide) return ReportFailure(Failure::CannotWrite, ShownOutput());
        flipOutput = *wide;
        return std::nullopt;
    }

    std::optional<FlipFailure> Flip() const {
        switch (BMPFlip(AsFlipPath(flipInput), AsFlipPath(flipOutput), request.direction)) {
            case FlipFinished: return std::nullopt;
            case FlipLoadFailed:
                return ReportFailure(Failure::CannotRead, ShownInput(),
                                     ReadFailureReason(ReadInputHeaders(FlippedInput())));
            default:
                return ReportFailure(Failure::CannotWrite, ShownOutput(),
                                     WriteFailureReason(FlippedOutput(), inputBytes));
        }
    }

    std::optional<FlipFailure> DeliverOutput() const {
        if (!outputCopy) return std::nullopt;
        const corvane::FileHandle mirror = OpenFile(outputCopy->Path(), "rb");
        UseBinaryMode(stdout);
        std::uint64_t copied = 0;
        const bool delivered = mirror && CopyStream(mirror.get(), stdout, kWholeStream, copied) == CopyResult::Copied &&
                               std::fflush(stdout) == 0;
        if (delivered) return std::nullopt;
        return ReportFailure(Failure::CannotWrite, kStandardOutputName);
    }

    const FlipRequest& request;
    std::optional<TemporaryFile> inputCopy;   // a pipe's or standard input's bytes
    std::optional<TemporaryFile> outputCopy;  // the mirror on its way to standard output
    std::u16string flipInput;
    std::u16string flipOutput;
    std::uint64_t inputBytes = 0;
};

}  // namespace

FlipOutcome FlipOneFile(const FlipRequest& request) { return SingleFlip(request).Run(); }
