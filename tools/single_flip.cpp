#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <corvane/exact_flip.h>
#include <corvane/pipe_flip.h>

#include "host_io.h"
#include "jobs.h"

namespace {

bool IsStandardStream(const std::string& path) { return path == kStandardStreamPath; }

constexpr int kStandardOutput = 1;

class SingleFlip {
public:
    explicit SingleFlip(const FlipRequest& flipRequest) : request(flipRequest) {}

    FlipOutcome Run() {
        std::optional<FlipFailure> failure = ChooseOutput();
        if (!failure && OutputKept()) return {std::nullopt, 0, Note(KeptNote(ShownOutput()))};
        if (!failure) failure = PrepareInput();
        if (!failure) failure = PrepareOutput();
        if (!failure) failure = Flip();
        if (!failure && outputKept) return {std::nullopt, inputBytes, Note(KeptNote(ShownOutput()))};
        if (failure) return {failure, inputBytes, ""};
        const std::string written = request.manners.verbose ? WrittenNote(ShownOutput()) : "";
        return {std::nullopt, inputBytes, Note(warning) + written};
    }

private:
    // An OUTPUT that names an existing folder is FOLDER/NAME, as cp takes it; the input itself is
    // not replaced so, as --output-dir does not replace it.
    std::optional<FlipFailure> ChooseOutput() {
        if (!request.outputMayNameFolder || IsStandardStream(request.inputPath) ||
            IsStandardStream(request.outputPath)) {
            return std::nullopt;
        }
        std::error_code error;
        if (!std::filesystem::is_directory(HostPath(request.outputPath), error)) return std::nullopt;
        request.outputPath = PathInFolder(request.outputPath, FileName(request.inputPath));
        if (SameFile(request.inputPath, request.outputPath))
            return ReportFailure(Failure::InputInOutputFolder, ShownInput());
        return std::nullopt;
    }

    // --no-clobber: an output that exists (a link to nothing too) is kept, and the input not read.
    bool OutputKept() const {
        if (!request.manners.noClobber || IsStandardStream(request.outputPath)) return false;
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(HostPath(request.outputPath), error));
    }

    std::string Note(const std::string& line) const { return request.manners.quiet ? "" : line; }

    std::string ShownInput() const {
        return IsStandardStream(request.inputPath) ? kStandardInputName : QuoteName(request.inputPath);
    }
    std::string ShownOutput() const {
        return IsStandardStream(request.outputPath) ? kStandardOutputName : QuoteName(request.outputPath);
    }

    std::optional<FlipFailure> PrepareInput() {
        // What the system would have said had no file of the tool's taken the stream's number.
        if (IsStandardStream(request.inputPath) && ClosedAtStart(0))
            return ReportFailure(Failure::CannotRead, ShownInput(), SystemReason(EBADF));
        if (!IsStandardStream(request.inputPath) && NamesClosedStandardStream(request.inputPath))
            return ReportFailure(Failure::CannotRead, ShownInput(), SystemReason(ENOENT));
        if (const auto unusable = UnusableNameReason(request.inputPath))
            return ReportFailure(Failure::CannotRead, ShownInput(), *unusable);
        // Standard input is handed to the library as the stream it is; a named input (a FIFO too) by
        // its path.
        if (IsStandardStream(request.inputPath)) {
            UseBinaryMode(stdin);
            return std::nullopt;
        }
        flipInput = HostPath(request.inputPath);
        return std::nullopt;
    }

    // Standard output is handed to the library as the descriptor it is; a named output by its path.
    std::optional<FlipFailure> PrepareOutput() {
        if (IsStandardStream(request.outputPath)) {
            if (ClosedAtStart(1)) return ReportFailure(Failure::CannotWrite, kStandardOutputName, SystemReason(EBADF));
            UseBinaryMode(stdout);
            return std::nullopt;
        }
        if (NamesClosedStandardStream(request.outputPath))
            return ReportFailure(Failure::CannotWrite, ShownOutput(), SystemReason(ENOENT));
        if (const auto unusable = UnusableNameReason(request.outputPath))
            return ReportFailure(Failure::CannotWrite, ShownOutput(), *unusable);
        flipOutput = HostPath(request.outputPath);
        return std::nullopt;
    }

    // A signal may end the process while the flip runs: the library finishes what would leave a file
    // broken (a file rewritten in place, a finished file being given its place) and gives up an
    // output still written to a file without a name.
    std::optional<FlipFailure> Flip() {
        const corvane::FlipResult result = CallLibrary();
        inputBytes = result.inputBytes;
        // A file that took the output's name while the flip wrote is kept as one found before.
        outputKept = result.outcome == corvane::FlipOutcome::OutputKept;
        if (outputKept) return std::nullopt;
        if (!result) return ReportFailedFlip(result);
        if (result.missingRows > 0) warning = CutShortWarning(ShownInput(), result);
        return std::nullopt;
    }

    // The library's flip for these ends: from a path or a pipe, to a path or standard output.
    corvane::FlipResult CallLibrary() {
        const auto* input = flipInput.c_str();
        const auto* output = flipOutput.c_str();
        const bool toStandardOutput = IsStandardStream(request.outputPath);
        corvane::FlipOptions options = request.options;
        options.keepExistingOutput = request.manners.noClobber && !toStandardOutput;
        // Counted by the library as the file takes its place, before a signal may end the process.
        options.placedCount = request.writtenCount;
        const auto method = request.resave ? corvane::FlipMethod::Resaved : corvane::FlipMethod::Exact;
        const auto direction = request.direction;
        const bool fromStandardInput = IsStandardStream(request.inputPath);
        if (fromStandardInput && toStandardOutput)
            return corvane::FlipPipeToDescriptor(stdin, kStandardOutput, direction, method, options);
        if (fromStandardInput) return corvane::FlipFromPipe(stdin, output, direction, method, options);
        if (toStandardOutput) return corvane::FlipToDescriptor(input, kStandardOutput, direction, method, options);
        return request.resave ? corvane::FlipFile(input, output, direction, options)
                              : corvane::FlipFileExactly(input, output, direction, options);
    }

    // The library's copies in the temporary folder are named by their folder; an input that changed
    // (no call failed) is the input's fault whatever a pipe took.
    FlipFailure ReportFailedFlip(const corvane::FlipResult& result) const {
        if (result.temporaryFileFailed && result.outcome == corvane::FlipOutcome::InputRefused)
            return ReportFailure(Failure::CannotCopyInput, ShownInput(), result.reason);
        if (result.temporaryFileFailed) return ReportFailure(Failure::CannotHoldOutput, ShownOutput(), result.reason);
        const bool inputsFault =
            result.outcome == corvane::FlipOutcome::OutputFailed && result.inputReadFailed && result.systemError == 0;
        if (inputsFault && IsStandardStream(request.outputPath))
            return ReportFailure(Failure::CannotRead, ShownInput(), result.reason);
        return ReportFlipFailure(result, ShownInput(), ShownOutput());
    }

    FlipRequest request;
    // The paths as the library takes them: the system's own (UTF-16 on Windows, whatever the ANSI
    // code page could spell).
    std::filesystem::path flipInput;
    std::filesystem::path flipOutput;
    std::uint64_t inputBytes = 0;
    std::string warning;
    bool outputKept = false;
};

}  // namespace

FlipOutcome FlipOneFile(const FlipRequest& request) { return SingleFlip(request).Run(); }
