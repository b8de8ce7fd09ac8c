#include "pipe_staging.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>

#include <corvane/bmp_headers.h>
#include <corvane/exact_flip.h>
#include <corvane/file_check.h>
#include <corvane/stream_reading.h>

#include "allocation.h"
#include "block_sizes.h"
#include "byte_io.h"
#include "exact_head.h"
#include "flip_results.h"
#include "pipe_copy.h"
#include "stream.h"

namespace corvane {

namespace {

// The stream's first bytes: its headers and any masks, never beyond where its pixels start, so that
// a small file (an OS/2 one) is read no further than it goes.
struct HeadBytes {
    std::uint8_t bytes[kExactHeadBytes] = {};
    std::size_t count = 0;
    bool ended = false;  // the stream ended within them
    int errorNumber = 0;
};

HeadBytes ReadHeadBytes(std::FILE* source) {
    HeadBytes head;
    auto readUpTo = [&](std::size_t end) {
        if (head.ended || head.errorNumber != 0 || end <= head.count) return;
        errno = 0;
        head.count += ReadAvailable(head.bytes + head.count, end - head.count, source);
        if (head.count < end) head.ended = true;
        if (std::ferror(source)) head.errorNumber = ErrorOr(EIO);
    };
    readUpTo(kFileHeaderBytes);
    const std::uint32_t pixelOffset = head.count >= kFileHeaderBytes ? LoadLittleEndian32(head.bytes + 10) : 0;
    readUpTo(std::clamp<std::size_t>(pixelOffset, kFileHeaderBytes + 4, kExactHeadBytes));
    return head;
}

// What the exact flip with `options` refuses of the headers alone, before anything is copied.
FlipResult AdmitHead(const HeadBytes& head, const FlipOptions& options) {
    if (head.errorNumber != 0) return ReadFailure(head.errorNumber, {});
    const std::uint64_t length = head.ended ? head.count : kToTheEnd;
    return AdmitToFlipExactly(DescribeExactLayout(head.bytes, head.count, length), options);
}

// Where the file ends as its headers lay it out: after its pixel array (uncompressed rows, or the
// run-length stream biSizeImage gives, else bfSize, else the stream's end) or after a colour
// profile stored beyond it, whichever comes last.
std::uint64_t FileEnd(const ExactLayout& layout) {
    std::uint64_t end = kToTheEnd;
    if (!layout.RunLength()) {
        end = layout.pixelOffset +
              layout.rowBytes *
                  static_cast<std::uint64_t>(layout.height < 0 ? -std::int64_t{layout.height} : layout.height);
    } else if (layout.imageSize > 0) {
        end = std::uint64_t{layout.pixelOffset} + layout.imageSize;
    } else if (layout.declaredFileLength > layout.pixelOffset) {
        end = layout.declaredFileLength;
    }
    if (layout.profileOffset > 0 && end != kToTheEnd) {
        end = std::max(end, kFileHeaderBytes + std::uint64_t{layout.profileOffset} + layout.profileBytes);
    }
    return end;
}

// Copies on until `end` bytes of the file were copied in all, or the stream ends.
bool CopyUpTo(std::FILE* source, std::uint64_t end, StagedPipe& staged) {
    if (end <= staged.bytesRead) return true;
    return CopyStream(source, end == kToTheEnd ? kToTheEnd : end - staged.bytesRead, staged);
}

// The head's bytes, then the rest of the bytes before the pixels (masks, colour table, any gap).
bool CopyHead(std::FILE* source, const HeadBytes& head, StagedPipe& staged) {
    if (!WriteAll(head.bytes, head.count, staged)) return false;
    const ExactLayout layout = DescribeExactLayout(head.bytes, head.count, head.count);
    return CopyUpTo(source, head.ended ? head.count : layout.pixelOffset, staged);
}

// The layout read again from the copy of the headers and colour table: a read of the copy is a read
// of the input.
bool CopyRestOfFile(std::FILE* source, StagedPipe& staged) {
    if (!Rewind(staged)) return false;
    const ExactLayout layout = ReadExactLayoutAt(staged.copy.get(), staged.bytesRead);
    if (layout.systemError != 0) {
        staged.failure = ReadFailure(layout.systemError, {});
        return false;
    }
    if (!layout.refusal.empty()) {
        staged.failure = AdmitToFlipExactly(layout);
        return false;
    }
    errno = 0;
    if (std::fseek(staged.copy.get(), 0, SEEK_END) != 0) {
        staged.failure = CopyFailure(errno);
        return false;
    }
    return CopyUpTo(source, FileEnd(layout), staged);
}

}  // namespace

StagedPipe StagePipeHead(std::FILE* source) {
    StagedPipe staged;
    std::setvbuf(source, nullptr, _IONBF, 0);
    const HeadBytes head = ReadHeadBytes(source);
    staged.bytesRead = head.count;
    if (head.errorNumber != 0) {
        staged.failure = ReadFailure(head.errorNumber, {});
        return staged;
    }
    if (!CreateCopy(staged) || !CopyHead(source, head, staged) || !Rewind(staged)) return Failed(std::move(staged));
    return staged;
}

StagedPipe StagePipeExactly(std::FILE* source, const FlipOptions& options) {
    StagedPipe staged;
    std::setvbuf(source, nullptr, _IONBF, 0);
    const HeadBytes head = ReadHeadBytes(source);
    staged.bytesRead = head.count;
    staged.failure = AdmitHead(head, options);
    if (!staged.failure || !CreateCopy(staged)) return Failed(std::move(staged));
    if (!CopyHead(source, head, staged) || !CopyRestOfFile(source, staged) || !Rewind(staged))
        return Failed(std::move(staged));
    staged.failure = {};
    return staged;
}

}  // namespace corvane
