#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host_io.h"
#include "jobs.h"
#include "temporary_file.h"

namespace {

bool IsStandardStream(const std::string& path) { return path == kStandardStreamPath; }

// Pipes, FIFOs and devices give their bytes only once; the flip reads a regular file a block of
// rows at a time, and holds anything else whole. Such an input's picture is copied once into a
// temporary file, which the flip then reads.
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
        if (!failure) failure = PrepareOutput();
        if (!failure) failure = Flip();
        if (!failure) failure = DeliverOutput();
        return {failure, inputBytes, failure ? std::string() : warning};
    }

private:
    std::string ShownInput() const {
        return IsStandardStream(request.inputPath) ? kStandardInputName : QuoteName(request.inputPath);
    }
    std::string ShownOutput() const {
        return IsStandardStream(request.outputPath) ? kStandardOutputName : QuoteName(request.outputPath);
    }

    std::optional<FlipFailure> PrepareInput() {
        if (ReadableOnlyOnce(request.inputPath)) return StageInput();
        const auto path = LibraryPath(PathFromUtf8(request.inputPath));
        if (!path) return ReportFailure(Failure::CannotRead, ShownInput());
        flipInput = *path;
        std::error_code error;
        const auto size = std::filesystem::file_size(PathFromUtf8(request.inputPath), error);
        inputBytes = error ? 0 : size;
        return std::nullopt;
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
        StagedInput staged = StagePicture(source, request.options, StagedNames{ShownInput(), ShownOutput()});
        inputBytes = staged.bytesRead;
        if (staged.failure) return staged.failure;
        inputCopy = std::move(staged.copy);
        const auto path = LibraryPath(inputCopy->Path());
        if (!path) return ReportFailure(Failure::CannotCopyInput, ShownInput());
        flipInput = *path;
        return std::nullopt;
    }

    std::optional<FlipFailure> PrepareOutput() {
        if (!IsStandardStream(request.outputPath)) {
            const auto path = LibraryPath(PathFromUtf8(request.outputPath));
            if (!path) return ReportFailure(Failure::CannotWrite, ShownOutput());
            flipOutput = *path;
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
        const auto path = LibraryPath(outputCopy->Path());
        if (!path) return ReportFailure(Failure::CannotWrite, kStandardOutputName);
        flipOutput = *path;
        return std::nullopt;
    }

    std::optional<FlipFailure> Flip() {
        const corvane::FlipResult result =
            corvane::FlipFile(flipInput.c_str(), flipOutput.c_str(), request.direction, request.options);
        if (!result) return ReportFlipFailure(result, ShownInput(), ShownOutput());
        if (result.missingRows > 0) warning = CutShortWarning(ShownInput(), result);
        return std::nullopt;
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
        const CopyResult result = CopyStream(mirror.get(), stdout, kWholeStream, copied, errorNumber);
        if (result == CopyResult::Copied && std::fflush(stdout) == 0) return std::nullopt;
        if (result == CopyResult::Copied) errorNumber = errno;
        return ReportFailure(Failure::CannotWrite, kStandardOutputName,
                             errorNumber != 0 ? SystemReason(errorNumber) : "");
    }

    const FlipRequest& request;
    std::optional<TemporaryFile> inputCopy;   // a pipe's or standard input's picture
    std::optional<TemporaryFile> outputCopy;  // the mirror on its way to standard output
    std::string flipInput;                    // the paths as the library takes them
    std::string flipOutput;
    std::uint64_t inputBytes = 0;
    std::string warning;
};

}  // namespace

FlipOutcome FlipOneFile(const FlipRequest& request) { return SingleFlip(request).Run(); }
