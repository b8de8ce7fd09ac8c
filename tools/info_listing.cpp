#include <algorithm>
#include <cstdio>

#include "file_info.h"

namespace {

// One file's block or object; its failure also goes to standard error as any failure does, except
// for a single file listed as text, which then shows nothing on standard output.
int ShowOne(const FileInfo& info, const InfoRequest& request, bool first) {
    const bool several = request.paths.size() > 1;
    if (request.json) {
        std::fputs(InfoJson(info, request.settings).c_str(), stdout);
    } else if (several || !info.failure) {
        if (!first) std::fputs("\n", stdout);
        std::fputs(InfoText(info, request.settings, several).c_str(), stdout);
    }
    if (!info.failure) return kExitWritten;
    std::fflush(stdout);
    return Complain(*info.failure);
}

}  // namespace

int ShowFileInfo(const InfoRequest& request) {
    int highest = kExitWritten;
    bool first = true;
    for (const std::string& path : request.paths) {
        highest = std::max(highest, ShowOne(ReadFileInfo(path), request, first));
        first = false;
    }
    return highest;
}
