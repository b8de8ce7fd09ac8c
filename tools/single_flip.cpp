#include <CorvaneBMPFlip.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host_io.h"
#include "jobs.h"
#include "temporary_file.h"
#include "utf.h"

namespace {

static_assert(sizeof(BMPFlipChar) == sizeof(char16_t), "BMPFlip takes 16-bit code units");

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

class SingleFlip {
public:
    explicit SingleFlip(const FlipRequest& flipRequest) : request(flipRequest) {}

    FlipOutcome Run() {
        std::optional<FlipFailure> failure = PrepareInput();
        if (!failure) {
            check = CheckInput(FlippedInput());
            failure = CheckHeaders();
        }
        if (!failure) failure = CheckRows();
        if (!failure) failure = PrepareOutput();
        if (!failure) failure = Flip();
        if (!failure) failure = DeliverOutput();
        return {failure, inputBytes, failure ? std::string() : CutShortWarning()};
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
        return std::nullopt;
    }

    // What the headers alone refuse, before BMPFlip reads a row: a picture beyond the pixel limit
    // (the shared library exports no way to set its own), and one whose mirror would not fit a BMP
    // file. A stream's picture was refused so while it was staged.
    std::optional<FlipFailure> CheckHeaders() const {
        if (inputCopy || !check.Accepted()) return std::nullopt;
        const std::filesystem::path input = PathFromUtf8(request.inputPath);
        if (request.allowance.Refuses(check, FlipHoldsPictureWhole(input, PathFromUtf8(request.outputPath)))) {
            return ReportPictureTooLarge(check, request.allowance.maxPixels, ShownInput());
        }
        const std::string oversize = OversizeReason(check);
        if (!oversize.empty()) return ReportFailure(Failure::CannotWrite, ShownOutput(), oversize);
        return std::nullopt;
    }

    // An input cut short in its rows: the library fills the missing rows in, so it is flipped with a
    // warning, or refused when the user asked for whole files only.
    std::optional<FlipFailure> CheckRows() const {
        if (check.missingRows == 0 || !request.refuseCutShort) return std::nullopt;
        return ReportCutShort(ShownInput(), check.missingRows, check.layout.height);
    }

    std::string CutShortWarning() const {
        if (check.missingRows == 0) return "";
        return ::CutShortWarning(ShownInput(), check.missingRows, check.layout.height);
    }

    std::optional<FlipFailure> StageInput() {
        FileHandle opened;
        std::FILE* source = stdin;
        if (IsStandardStream(request.inputPath)) {
            UseBinaryMode(stdin);
        } else {
            errno = 0;
            opened = OpenFile(PathFromUtf8(request.inputPath), "rb");
            source = opened.get();
        }
        if (source == nullptr) {
            return ReportFailure(Failure::CannotRead, ShownInput(), SystemReason(errno != 0 ? errno : ENOENT));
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
        // A named file the flip replaces whole, so a failed read of the input is told apart from a
        // failed write.
        outputCopy = TemporaryFile::Create(errorNumber, TemporaryFile::Naming::Named);
        if (!outputCopy) return ReportFailure(Failure::CannotWrite, kStandardOutputName, SystemReason(errorNumber));
        const auto wide = PathForFlip(outputCopy->Path());
        if (!wide) return ReportFailure(Failure::CannotWrite, kStandardOutputName);
        flipOutput = *wide;
        return std::nullopt;
    }

    std::optional<FlipFailure> Flip() const {
        switch (BMPFlip(AsFlipPath(flipInput), AsFlipPath(flipOutput), request.direction)) {
            case FlipFinished: return std::nullopt;
            case FlipLoadFailed: return ReportFailure(Failure::CannotRead, ShownInput(), ReadFailureReason(check));
            default: return ReportFailure(Failure::CannotWrite, ShownOutput(), WriteFailureReason());
        }
    }

    // A mirror too large for the format is the input's doing, whatever the output; for standard
    // output the file system can tell nothing more.
    std::string WriteFailureReason() const {
        std::string reason = OversizeReason(check);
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
    corvane::FileCheck check;                 // the library's one reading of the flipped input's headers
    std::u16string flipInput;
    std::u16string flipOutput;
    std::uint64_t inputBytes = 0;
};

}  // namespace

bool PixelAllowance::Refuses(const corvane::FileCheck& check, bool heldWhole) const {
    if (maxPixels == 0 || check.Pixels() <= maxPixels) return false;
    return givenByUser || heldWhole;
}

corvane::FileCheck CheckInput(const std::filesystem::path& path) {
    std::error_code error;
    const bool folder = std::filesystem::is_directory(path, error);
    errno = 0;
    const FileHandle file = folder ? nullptr : OpenFile(path, "rb");
    if (file) return corvane::CheckStream(file.get());
    corvane::FileCheck refused;
    refused.systemError = folder ? EISDIR : errno != 0 ? errno : ENOENT;
    refused.reason = SystemReason(refused.systemError);
    return refused;
}

FlipOutcome FlipOneFile(const FlipRequest& request) { return SingleFlip(request).Run(); }
