#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include <corvane/bmp_headers.h>
#include <corvane/exact_flip.h>
#include <corvane/file_check.h>
#include <corvane/pipe_flip.h>

#include "file_info.h"
#include "host_io.h"
#include "jobs.h"

namespace {

// A file that holds no BMP headers at all is refused; headers the flips refuse for what they say
// are still shown, with the layout and each flip's verdict.
// Headers neither flip can read are a file that cannot be described; headers only the re-saving
// flip cannot read (a small OS/2 file) are described.
std::optional<FlipFailure> RefusalOfCheck(const corvane::FileCheck& check, const corvane::ExactLayout& layout,
                                          const std::string& shown) {
    if (check.systemError != 0) return ReportFailure(Failure::CannotRead, shown, SystemReason(check.systemError));
    const corvane::LayoutRefusal refusal = check.layout.refusal;
    const bool unreadable =
        refusal == corvane::LayoutRefusal::NoSignature || refusal == corvane::LayoutRefusal::HeadersCutShort;
    if (unreadable && !layout.Flippable()) {
        return ReportFailure(Failure::CannotRead, shown, check.reason);
    }
    return std::nullopt;
}

// The headers and layout of the file at `libraryPath`.
void Describe(const std::string& libraryPath, FileInfo& info) {
    info.check = corvane::CheckFile(libraryPath.c_str());
    info.layout = corvane::ReadExactLayout(libraryPath.c_str());
    info.failure = RefusalOfCheck(info.check, info.layout, info.shownName);
}

// Standard input, a pipe or a FIFO: the bytes before its pixels, read no further.
void DescribeStream(std::FILE* stream, FileInfo& info) {
    const corvane::PipeHead head = corvane::ReadPipeHead(stream);
    if (head.failure.temporaryFileFailed) {
        info.failure = ReportFailure(Failure::CannotCopyInput, info.shownName, head.failure.reason);
    } else if (!head.failure) {
        info.failure = ReportFailure(Failure::CannotRead, info.shownName, head.failure.reason);
    } else {
        info.check = head.check;
        info.layout = head.layout;
        info.failure = RefusalOfCheck(info.check, info.layout, info.shownName);
        info.headsOnly = !info.failure;
    }
}

bool ReadableOnlyOnce(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(HostPath(path), error);
    return !error && !std::filesystem::is_regular_file(status);
}

FlipFailure RefuseToOpen(const std::string& shown, int errorNumber) {
    return ReportFailure(Failure::CannotOpen, shown, SystemReason(errorNumber));
}

}  // namespace

FileInfo ReadFileInfo(const std::string& path) {
    FileInfo info;
    info.path = path;
    if (path == kStandardStreamPath) {
        info.shownName = kStandardInputName;
        UseBinaryMode(stdin);
        DescribeStream(stdin, info);
        return info;
    }
    info.shownName = QuoteName(path);
    // What the system would have said had no file of the tool's taken the stream's number.
    if (NamesClosedStandardStream(path)) {
        info.failure = RefuseToOpen(info.shownName, ENOENT);
        return info;
    }
    if (const auto unusable = UnlistableNameReason(path)) {
        info.failure = ReportFailure(Failure::CannotOpen, info.shownName, *unusable);
        return info;
    }
    std::error_code error;
    if (std::filesystem::is_directory(HostPath(path), error)) {
        info.failure = RefuseToOpen(info.shownName, EISDIR);
        return info;
    }
    errno = 0;
    const FileHandle file = OpenFile(HostPath(path), "rb");
    if (!file) {
        info.failure = RefuseToOpen(info.shownName, errno != 0 ? errno : ENOENT);
    } else if (ReadableOnlyOnce(path)) {
        DescribeStream(file.get(), info);
    } else if (const auto libraryPath = LibraryPath(HostPath(path))) {
        Describe(*libraryPath, info);
    } else {
        info.failure = ReportFailure(Failure::CannotRead, info.shownName);
    }
    return info;
}
