#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include <corvane/exact_flip.h>

#include "host_io.h"
#include "jobs.h"

// A stream copied for the exact flip: the file as its headers lay it out, not only the rows a
// re-saved file would take. Its layout is read from the copy of its headers, by the library.

namespace {

int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

constexpr std::uint64_t kFileHeaderBytes = 14;

// What the check of the headers refuses before anything is copied, where the exact flip refuses it
// too: no BM signature, headers cut short, a read that failed, a picture beyond --max-pixels, and a
// pixel array that alone ends beyond what a BMP file can hold. Anything else is the exact flip's to
// judge once the file is copied.
std::optional<FlipFailure> RefusalBeforeCopying(const corvane::FileCheck& check, const corvane::FlipOptions& options,
                                                const StagedNames& names) {
    if (check.systemError != 0) return ReportFailure(Failure::CannotRead, names.input, check.reason);
    const corvane::LayoutRefusal refusal = check.layout.refusal;
    if (refusal == corvane::LayoutRefusal::NoSignature || refusal == corvane::LayoutRefusal::HeadersCutShort) {
        return ReportFailure(Failure::CannotRead, names.input, check.reason);
    }
    if (!check.Accepted()) return std::nullopt;
    const corvane::FlipResult admitted = corvane::AdmitToFlip(check, options);
    const bool beyondLimit = admitted.refusal == corvane::LayoutRefusal::AbovePixelLimit;
    const bool pixelsTooLong = admitted.outcome == corvane::FlipOutcome::OutputFailed &&
                               check.layout.pixelEnd.value_or(std::numeric_limits<std::uint64_t>::max()) >
                                   std::numeric_limits<std::uint32_t>::max();
    if (beyondLimit || pixelsTooLong) return ReportFlipFailure(admitted, names.input, names.output);
    return std::nullopt;
}

// Where the file ends as its headers lay it out: after its pixel array (uncompressed rows, or the
// run-length stream biSizeImage gives, else bfSize, else the stream's end) or after a colour
// profile stored beyond it, whichever comes last.
std::uint64_t FileEnd(const corvane::ExactLayout& layout) {
    std::uint64_t end = kWholeStream;
    if (!layout.RunLength()) {
        end = layout.pixelOffset +
              layout.rowBytes *
                  static_cast<std::uint64_t>(layout.height < 0 ? -std::int64_t{layout.height} : layout.height);
    } else if (layout.imageSize > 0) {
        end = std::uint64_t{layout.pixelOffset} + layout.imageSize;
    } else if (layout.declaredFileLength > layout.pixelOffset) {
        end = layout.declaredFileLength;
    }
    if (layout.profileOffset > 0 && end != kWholeStream) {
        end = std::max(end, kFileHeaderBytes + layout.profileOffset + layout.profileBytes);
    }
    return end;
}

// Copies from `source` into `target` until `end` bytes of the file were copied in all, or the
// stream ends; then flushes `target`, so that the copy can be read by its path.
std::optional<FlipFailure> CopyUpTo(std::FILE* source, std::FILE* target, std::uint64_t end, const StagedNames& names,
                                    std::uint64_t& bytesRead) {
    if (end > bytesRead) {
        int errorNumber = 0;
        const std::uint64_t wanted = end == kWholeStream ? kWholeStream : end - bytesRead;
        const CopyResult result = CopyStream(source, target, wanted, bytesRead, errorNumber);
        if (result == CopyResult::ReadFailed) {
            return ReportFailure(Failure::CannotRead, names.input, SystemReason(errorNumber));
        }
        if (result == CopyResult::WriteFailed) {
            return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(errorNumber));
        }
    }
    errno = 0;
    if (std::fflush(target) != 0) {
        return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    }
    return std::nullopt;
}

// The header bytes the check read, then the rest of the bytes before the pixels (masks, colour
// table, any gap), into `target`.
std::optional<FlipFailure> CopyHead(std::FILE* source, const corvane::FileCheck& check, std::FILE* target,
                                    const StagedNames& names, std::uint64_t& bytesRead) {
    std::uint8_t bytes[corvane::kHeadersBytes];
    check.StoreHeaderBytes(bytes);
    errno = 0;
    if (std::fwrite(bytes, 1, sizeof bytes, target) != sizeof bytes) {
        return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    }
    return CopyUpTo(source, target, check.fileHeader.bfOffBits, names, bytesRead);
}

// The stream's headers and colour table in a temporary file, and the stream read no further.
struct CopiedHead {
    std::optional<TemporaryFile> copy;
    FileHandle writing;  // the copy's stream, standing after the bytes copied
    std::optional<FlipFailure> failure;
};

CopiedHead CopyHeadIntoTemporaryFile(std::FILE* source, const corvane::FileCheck& check, const StagedNames& names,
                                     std::uint64_t& bytesRead) {
    CopiedHead head;
    std::string whyNot;
    head.copy = TemporaryFile::Create(whyNot);
    if (!head.copy) {
        head.failure = ReportFailure(Failure::CannotCopyInput, names.input, whyNot);
        return head;
    }
    errno = 0;
    head.writing = head.copy->Stream("wb");
    if (!head.writing) {
        head.failure = ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
        return head;
    }
    head.failure = CopyHead(source, check, head.writing.get(), names, bytesRead);
    return head;
}

}  // namespace

StagedInput StageExactFile(std::FILE* source, const corvane::FlipOptions& options, const StagedNames& names) {
    StagedInput staged;
    std::setvbuf(source, nullptr, _IONBF, 0);
    const corvane::FileCheck check = corvane::CheckStream(source);
    staged.bytesRead = check.headersComplete ? corvane::kHeadersBytes : 0;
    staged.failure = RefusalBeforeCopying(check, options, names);
    if (staged.failure) return staged;
    CopiedHead head = CopyHeadIntoTemporaryFile(source, check, names, staged.bytesRead);
    staged.failure = head.failure;
    if (staged.failure) return staged;
    const auto path = LibraryPath(head.copy->Path());
    if (!path) {
        staged.failure = ReportFailure(Failure::CannotCopyInput, names.input);
        return staged;
    }
    const corvane::ExactLayout layout = corvane::ReadExactLayout(path->c_str());
    if (layout.systemError != 0) {
        // A read of the copy is a read of the input.
        staged.failure = ReportFailure(Failure::CannotRead, names.input, SystemReason(layout.systemError));
    } else if (!layout.refusal.empty()) {
        staged.failure = ReportFailure(Failure::CannotRead, names.input, layout.refusal);
    } else {
        staged.failure = CopyUpTo(source, head.writing.get(), FileEnd(layout), names, staged.bytesRead);
    }
    if (!staged.failure) {
        errno = 0;
        if (std::fclose(head.writing.release()) != 0) {
            staged.failure = ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
        }
    }
    if (!staged.failure) staged.copy = std::move(head.copy);
    return staged;
}

HeadCopy CopyStreamHead(std::FILE* source, const StagedNames& names) {
    HeadCopy head;
    std::setvbuf(source, nullptr, _IONBF, 0);
    head.check = corvane::CheckStream(source);
    if (head.check.systemError != 0) {
        head.failure = ReportFailure(Failure::CannotRead, names.input, head.check.reason);
        return head;
    }
    const corvane::LayoutRefusal refusal = head.check.layout.refusal;
    if (refusal == corvane::LayoutRefusal::NoSignature || refusal == corvane::LayoutRefusal::HeadersCutShort) {
        head.failure = ReportFailure(Failure::CannotRead, names.input, head.check.reason);
        return head;
    }
    std::uint64_t bytesRead = corvane::kHeadersBytes;
    CopiedHead copied = CopyHeadIntoTemporaryFile(source, head.check, names, bytesRead);
    head.failure = copied.failure;
    if (head.failure) return head;
    errno = 0;
    if (std::fclose(copied.writing.release()) != 0) {
        head.failure = ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
        return head;
    }
    head.copy = std::move(copied.copy);
    return head;
}
