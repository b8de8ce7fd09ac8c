#include <algorithm>
#include <cerrno>
#include <vector>

#include <corvane/stream_reading.h>

#include "host_io.h"
#include "jobs.h"

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

// The 54 header bytes as they arrived: every field of an accepted file was read whole, so storing
// the fields again gives back the very bytes.
bool WriteHeaders(const corvane::FileCheck& check, std::FILE* target) {
    std::uint8_t bytes[corvane::kHeadersBytes];
    check.StoreHeaderBytes(bytes);
    return std::fwrite(bytes, 1, sizeof bytes, target) == sizeof bytes;
}

// The copy is flipped a block of rows at a time, never held whole.
std::optional<FlipFailure> RefusalOfHeaders(const corvane::FileCheck& check, const corvane::FlipOptions& options,
                                            const StagedNames& names) {
    const corvane::FlipResult admitted = corvane::AdmitToFlip(check, options);
    if (admitted) return std::nullopt;
    return ReportFlipFailure(admitted, names.input, names.output);
}

// Copies the rest of the picture after its headers, up to the end of its top row, through the
// copy's own descriptor.
std::optional<FlipFailure> CopyPicture(std::FILE* source, const corvane::FileCheck& check, const TemporaryFile& copy,
                                       const StagedNames& names, std::uint64_t& bytesRead) {
    errno = 0;
    FileHandle target = copy.Stream("wb");
    if (!target) return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    errno = 0;
    if (!WriteHeaders(check, target.get())) {
        return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    }
    const std::uint64_t pictureEnd = check.layout.pixelEnd.value_or(kWholeStream);
    int errorNumber = 0;
    const CopyResult result =
        CopyStream(source, target.get(), pictureEnd - corvane::kHeadersBytes, bytesRead, errorNumber);
    if (result == CopyResult::ReadFailed) {
        return ReportFailure(Failure::CannotRead, names.input, SystemReason(errorNumber));
    }
    if (result == CopyResult::WriteFailed) {
        return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(errorNumber));
    }
    errno = 0;
    const bool flushed = std::fflush(target.get()) == 0;
    const bool closed = std::fclose(target.release()) == 0;
    if (!flushed || !closed) return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    return std::nullopt;
}

// A stream that ended before the end of its top row is a file cut short, refused (by default) or
// flipped with its missing rows filled in as the flip decides for such a file: the copy is checked
// as the flip would check it, and refused here with the library's reason.
std::optional<FlipFailure> RefusalOfShortCopy(const TemporaryFile& copy, const corvane::FlipOptions& options,
                                              const StagedNames& names) {
    errno = 0;
    const FileHandle reading = copy.Stream("rb");
    if (!reading) return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    const corvane::FileCheck check = corvane::CheckStream(reading.get());
    if (check.systemError != 0) return ReportFailure(Failure::CannotCopyInput, names.input, check.reason);
    return RefusalOfHeaders(check, options, names);
}

}  // namespace

StagedInput StagePicture(std::FILE* source, const corvane::FlipOptions& options, const StagedNames& names) {
    StagedInput staged;
    std::setvbuf(source, nullptr, _IONBF, 0);
    const corvane::FileCheck check = corvane::CheckStream(source);
    staged.bytesRead = check.headersComplete ? corvane::kHeadersBytes : 0;
    staged.failure = RefusalOfHeaders(check, options, names);
    if (staged.failure) return staged;
    std::string whyNot;
    staged.copy = TemporaryFile::Create(whyNot);
    if (!staged.copy) {
        staged.failure = ReportFailure(Failure::CannotCopyInput, names.input, whyNot);
        return staged;
    }
    staged.failure = CopyPicture(source, check, *staged.copy, names, staged.bytesRead);
    const bool endedEarly = check.layout.pixelEnd && staged.bytesRead < *check.layout.pixelEnd;
    if (!staged.failure && endedEarly) staged.failure = RefusalOfShortCopy(*staged.copy, options, names);
    if (staged.failure) staged.copy.reset();
    return staged;
}

CopyResult CopyStream(std::FILE* from, std::FILE* to, std::uint64_t limit, std::uint64_t& copied, int& errorNumber) {
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t copiedHere = 0;
    while (copiedHere < limit) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - copiedHere));
        errno = 0;
        const std::size_t got = corvane::ReadAvailable(chunk.data(), wanted, from);
        if (got < wanted && std::ferror(from)) {
            errorNumber = errno != 0 ? errno : EIO;
            return CopyResult::ReadFailed;
        }
        errno = 0;
        if (got > 0 && std::fwrite(chunk.data(), 1, got, to) != got) {
            errorNumber = errno != 0 ? errno : EIO;
            return CopyResult::WriteFailed;
        }
        copiedHere += got;
        copied += got;
        if (got < wanted) return CopyResult::Copied;
    }
    return CopyResult::Copied;
}
