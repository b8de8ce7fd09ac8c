/*
 * Implements --info for one path. It takes standard input for "-" or opens the named file, then
 * reads the stored headers and prints them on standard output. When the file cannot be opened or
 * is no BMP file, it prints the failure on standard error and answers the exit status.
 */
#include "show_headers.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "exit_status.h"
#include "failure_message.h"
#include "file_head.h"
#include "header_report.h"
#include "host_paths.h"
#include "quoted_name.h"
#include "single_flip.h"
#include "standard_streams.h"

namespace {

int RefuseToOpen(const std::string& shown, int errorNumber) {
    const std::string reason = std::generic_category().message(errorNumber);
    std::fprintf(stderr, "bmpflip: cannot open file: %s: %s\n", shown.c_str(), reason.c_str());
    return kExitCannotRead;
}

int Describe(std::FILE* file, const std::string& shown) {
    const corvane::StoredHeaders headers = corvane::ReadStoredHeaders(file);
    // A stream error is checked before the layout, so an I/O failure is reported with EIO's text
    // rather than as a refusal.
    if (std::ferror(file)) {
        std::fputs(ReportFailure(Failure::CannotRead, shown, std::generic_category().message(EIO)).message.c_str(),
                   stderr);
        return kExitCannotRead;
    }
    const corvane::LayoutRefusal refusal = headers.layout.refusal;
    // Only a missing signature or headers cut short stop the listing. The header fields are
    // printed for every other refusal.
    if (refusal == corvane::LayoutRefusal::NoSignature || refusal == corvane::LayoutRefusal::HeadersCutShort) {
        const FlipFailure failure = ReportFailure(Failure::CannotRead, shown, corvane::DescribeRefusal(headers.layout));
        std::fputs(failure.message.c_str(), stderr);
        return failure.exitStatus;
    }
    std::fputs(DescribeHeaders(headers.fileHeader, headers.infoHeader).c_str(), stdout);
    return kExitWritten;
}

}  // namespace

int ShowHeaders(const std::string& path) {
    if (path == kStandardStreamPath) {
        UseBinaryMode(stdin);
        return Describe(stdin, "standard input");
    }
    const std::string shown = QuoteName(path);
    std::error_code error;
    // A folder is refused with EISDIR's text before any open is tried.
    if (std::filesystem::is_directory(PathFromUtf8(path), error)) return RefuseToOpen(shown, EISDIR);
    // errno is cleared first, so an open that fails without setting it is reported with ENOENT's
    // text.
    errno = 0;
    const corvane::FileHandle file = OpenFile(PathFromUtf8(path), "rb");
    if (!file) return RefuseToOpen(shown, errno != 0 ? errno : ENOENT);
    return Describe(file.get(), shown);
}
