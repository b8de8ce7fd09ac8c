#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include <corvane/exact_flip.h>
#include <corvane/stream_reading.h>

#include "host_io.h"
#include "jobs.h"

// A stream copied for the exact flip: the file as its headers lay it out, not only the rows a
// re-saved file would take. Its layout is read from the copy of its headers, by the library.

namespace {

int ErrorOr(int fallback) { return errno != 0 ? errno : fallback; }

constexpr std::uint64_t kFileHeaderBytes = 14;

// The stream's first bytes: its headers and any masks, never beyond where its pixels start, so that
// a small file (an OS/2 one) is read no further than it goes.
struct HeadBytes {
    std::uint8_t bytes[corvane::kExactHeadBytes] = {};
    std::size_t count = 0;
    bool ended = false;  // the stream ended within them
    int errorNumber = 0;
};

HeadBytes ReadHeadBytes(std::FILE* source) {
    HeadBytes head;
    auto readUpTo = [&](std::size_t end) {
        if (head.ended || head.errorNumber != 0 || end <= head.count) return;
        errno = 0;
        const std::size_t got = corvane::ReadAvailable(head.bytes + head.count, end - head.count, source);
        head.count += got;
        if (head.count < end) head.ended = true;
        if (std::ferror(source)) head.errorNumber = ErrorOr(EIO);
    };
    readUpTo(kFileHeaderBytes);
    std::uint32_t pixelOffset = 0;  // bfOffBits, little-endian
    for (int index = 3; index >= 0 && head.count >= kFileHeaderBytes; --index)
        pixelOffset = pixelOffset << 8 | head.bytes[10 + index];
    readUpTo(std::clamp<std::size_t>(pixelOffset, kFileHeaderBytes + 4, corvane::kExactHeadBytes));
    return head;
}

// What the exact flip with `options` refuses of the headers alone, before anything is copied: a
// stream that cannot be read, a layout it does not take, a picture beyond --max-pixels, a pixel
// array that alone ends beyond what a BMP file holds.
std::optional<FlipFailure> RefusalBeforeCopying(const HeadBytes& head, const corvane::FlipOptions& options,
                                                const StagedNames& names) {
    if (head.errorNumber != 0) return ReportFailure(Failure::CannotRead, names.input, SystemReason(head.errorNumber));
    const std::uint64_t length = head.ended ? head.count : std::numeric_limits<std::uint64_t>::max();
    const corvane::ExactLayout layout = corvane::DescribeExactLayout(head.bytes, head.count, length);
    if (layout.systemError != 0)
        return ReportFailure(Failure::CannotRead, names.input, SystemReason(layout.systemError));
    if (!layout.refusal.empty()) return ReportFailure(Failure::CannotRead, names.input, layout.refusal);
    const corvane::FlipResult admitted = corvane::AdmitToFlipExactly(layout, options);
    if (!admitted) return ReportFlipFailure(admitted, names.input, names.output);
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

// The head's bytes, then the rest of the bytes before the pixels (masks, colour table, any gap),
// into `target`.
std::optional<FlipFailure> CopyHead(std::FILE* source, const HeadBytes& head, std::FILE* target,
                                    const StagedNames& names, std::uint64_t& bytesRead) {
    errno = 0;
    if (std::fwrite(head.bytes, 1, head.count, target) != head.count) {
        return ReportFailure(Failure::CannotCopyInput, names.input, SystemReason(ErrorOr(EIO)));
    }
    const corvane::ExactLayout layout = corvane::DescribeExactLayout(head.bytes, head.count, head.count);
    return CopyUpTo(source, target, head.ended ? head.count : layout.pixelOffset, names, bytesRead);
}

// The stream's headers and colour table in a temporary file, and the stream read no further.
struct CopiedHead {
    std::optional<TemporaryFile> copy;
    FileHandle writing;  // the copy's stream, standing after the bytes copied
    std::optional<FlipFailure> failure;
};

CopiedHead CopyHeadIntoTemporaryFile(std::FILE* source, const HeadBytes& bytes, const StagedNames& names,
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
    head.failure = CopyHead(source, bytes, head.writing.get(), names, bytesRead);
    return head;
}

}  // namespace

StagedInput StageExactFile(std::FILE* source, const corvane::FlipOptions& options, const StagedNames& names) {
    StagedInput staged;
    std::setvbuf(source, nullptr, _IONBF, 0);
    const HeadBytes bytes = ReadHeadBytes(source);
    staged.bytesRead = bytes.count;
    staged.failure = RefusalBeforeCopying(bytes, options, names);
    if (staged.failure) return staged;
    CopiedHead head = CopyHeadIntoTemporaryFile(source, bytes, names, staged.bytesRead);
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
    const HeadBytes bytes = ReadHeadBytes(source);
    if (bytes.errorNumber != 0) {
        head.failure = ReportFailure(Failure::CannotRead, names.input, SystemReason(bytes.errorNumber));
        return head;
    }
    std::uint64_t bytesRead = bytes.count;
    CopiedHead copied = CopyHeadIntoTemporaryFile(source, bytes, names, bytesRead);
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
