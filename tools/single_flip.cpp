#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <corvane/exact_flip.h>

#include "ending_signals.h"
#include "host_io.h"
#include "jobs.h"
#include "temporary_file.h"

namespace {

bool IsStandardStream(const std::string& path) { return path == kStandardStreamPath; }

// Errors a read of a file does not give: a full disk or quota, a file-size limit, a reader gone.
bool OnlyWritesFailWith(int error) {
#if defined(EDQUOT)
    if (error == EDQUOT) return true;
#endif
    return error == ENOSPC || error == EFBIG || error == EPIPE;
}

// Pipes, FIFOs and devices give their bytes only once; the flip reads a regular file a block of
// rows at a time, and holds anything else whole. Such an input's picture is copied once into a
// temporary file, which the flip then reads.
bool ReadableOnlyOnce(const std::string& path) {
    if (IsStandardStream(path)) return true;
    std::error_code error;
    const auto status = std::filesystem::status(HostPath(path), error);
    return !error && !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status);
}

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
        if (!failure) failure = DeliverOutput();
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

    void CountWritten() const {
        if (request.writtenCount != nullptr) ++*request.writtenCount;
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
        if (ReadableOnlyOnce(request.inputPath)) return StageInput();
        flipInput = HostPath(request.inputPath);
        std::error_code error;
        const auto size = std::filesystem::file_size(HostPath(request.inputPath), error);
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
            opened = OpenFile(HostPath(request.inputPath), "rb");
            source = opened.get();
        }
        if (source == nullptr) {
            return ReportFailure(Failure::CannotRead, ShownInput(), SystemReason(errno != 0 ? errno : ENOENT));
        }
        const StagedNames names{ShownInput(), ShownOutput()};
        StagedInput staged = request.resave ? StagePicture(source, request.options, names)
                                            : StageExactFile(source, request.options, names);
        inputBytes = staged.bytesRead;
        if (staged.failure) return staged.failure;
        inputCopy = std::move(staged.copy);
        flipInput = inputCopy->Path();
        return std::nullopt;
    }

    std::optional<FlipFailure> PrepareOutput() {
        if (IsStandardStream(request.outputPath) && ClosedAtStart(1))
            return ReportFailure(Failure::CannotWrite, kStandardOutputName, SystemReason(EBADF));
        if (!IsStandardStream(request.outputPath)) {
            if (NamesClosedStandardStream(request.outputPath))
                return ReportFailure(Failure::CannotWrite, ShownOutput(), SystemReason(ENOENT));
            if (const auto unusable = UnusableNameReason(request.outputPath))
                return ReportFailure(Failure::CannotWrite, ShownOutput(), *unusable);
            flipOutput = HostPath(request.outputPath);
            return std::nullopt;
        }
        if (const auto direct = DirectStandardOutputPath()) {
            flipOutput = *direct;
            return std::nullopt;
        }
        // The flip writes the mirror into a temporary file through its descriptor; only a whole
        // mirror is then copied to standard output.
        std::string whyNot;
        outputCopy = TemporaryFile::Create(whyNot);
        if (!outputCopy) return ReportFailure(Failure::CannotHoldOutput, kStandardOutputName, whyNot);
        flipOutput = outputCopy->Path();
        return std::nullopt;
    }

    // A signal may end the process while the flip runs: the library finishes what would leave a file
    // broken (a file rewritten in place, a finished file being given its place) and gives up an
    // output still written to a file without a name.
    std::optional<FlipFailure> Flip() {
        const auto* input = flipInput.c_str();
        const auto* output = flipOutput.c_str();
        corvane::FlipOptions options = request.options;
        options.keepExistingOutput = request.manners.noClobber && !IsStandardStream(request.outputPath);
        // Counted by the library as the file takes its place, before a signal may end the process.
        options.placedCount = outputCopy ? nullptr : request.writtenCount;
        const corvane::FlipResult result = request.resave
                                               ? corvane::FlipFile(input, output, request.direction, options)
                                               : corvane::FlipFileExactly(input, output, request.direction, options);
        // A file that took the output's name while the flip wrote is kept as one found before.
        outputKept = result.outcome == corvane::FlipOutcome::OutputKept;
        if (outputKept) return std::nullopt;
        if (!result) return ReportFailedFlip(InputFailureBehind(result));
        if (result.missingRows > 0) warning = CutShortWarning(ShownInput(), result);
        return std::nullopt;
    }

    // Standard output failed for the input's sake is refused as the input: through the temporary copy
    // nothing reached it; an input that changed (no call failed) is the input's fault whatever a pipe
    // took. A system error writing the temporary copy is its folder's.
    FlipFailure ReportFailedFlip(const corvane::FlipResult& result) const {
        const bool inputsFault = result.outcome == corvane::FlipOutcome::OutputFailed && result.inputReadFailed &&
                                 (outputCopy || result.systemError == 0);
        if (inputsFault && IsStandardStream(request.outputPath))
            return ReportFailure(Failure::CannotRead, ShownInput(), result.reason);
        if (outputCopy && result.outcome == corvane::FlipOutcome::OutputFailed && !result.inputReadFailed &&
            result.systemError != 0) {
            return ReportFailure(Failure::CannotHoldOutput, kStandardOutputName, result.reason);
        }
        return ReportFlipFailure(result, ShownInput(), ShownOutput());
    }

    // An output written directly (through a descriptor, as the temporary copy of the mirror is, a
    // pipe, a file written in place) fails as a whole once bytes went to it, whichever file a
    // system call failed on: the flip answers OutputFailed for a row it could not read too. Unless
    // only a write gives that error, the input is read to its end once more: where that fails, the
    // failure was the input's, and is reported as such.
    corvane::FlipResult InputFailureBehind(const corvane::FlipResult& result) const {
        if (result.outcome != corvane::FlipOutcome::OutputFailed || result.systemError == 0 ||
            OnlyWritesFailWith(result.systemError)) {
            return result;
        }
        errno = 0;
        const FileHandle input = inputCopy ? inputCopy->Stream("rb") : OpenFile(HostPath(request.inputPath), "rb");
        if (!input) return result;
        std::vector<char> block(1 << 20);
        while (std::fread(block.data(), 1, block.size(), input.get()) == block.size()) {}
        if (!std::ferror(input.get())) return result;
        corvane::FlipResult unreadable = result;
        unreadable.outcome = corvane::FlipOutcome::InputRefused;
        unreadable.systemError = errno != 0 ? errno : EIO;
        unreadable.reason = SystemReason(unreadable.systemError);
        return unreadable;
    }

    // The mirror goes to the descriptor the tool was given, at the position and in the mode the
    // shell set up (appending, say), after whatever was written there before.
    std::optional<FlipFailure> DeliverOutput() const {
        if (!outputCopy) return std::nullopt;
        // Standard output here is a regular file, or a socket (a pipe or a device was written by the
        // flip itself): a file is not left with part of the mirror appended.
        const WritingFile noEndingMeanwhile(StandardOutputIsRegularFile());
        errno = 0;
        const FileHandle mirror = outputCopy->Stream("rb");
        if (!mirror) return ReportFailure(Failure::CannotHoldOutput, kStandardOutputName, SystemReason(errno));
        UseBinaryMode(stdout);
        std::uint64_t copied = 0;
        int errorNumber = 0;
        const CopyResult result = CopyStream(mirror.get(), stdout, kWholeStream, copied, errorNumber);
        if (result == CopyResult::Copied && std::fflush(stdout) == 0) {
            CountWritten();
            return std::nullopt;
        }
        if (result == CopyResult::Copied) errorNumber = errno;
        const Failure failure = result == CopyResult::ReadFailed ? Failure::CannotHoldOutput : Failure::CannotWrite;
        return ReportFailure(failure, kStandardOutputName, errorNumber != 0 ? SystemReason(errorNumber) : "");
    }

    FlipRequest request;
    std::optional<TemporaryFile> inputCopy;   // a pipe's or standard input's picture
    std::optional<TemporaryFile> outputCopy;  // the mirror on its way to standard output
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
