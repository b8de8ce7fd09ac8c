/*
 * Counts the rows a file's headers promise but its length does not hold, then turns that count
 * into a refusal under --strict or into a warning printed after the flip.
 */
#include "cut_short.h"

#include <algorithm>

std::uint64_t MissingRows(const InputHeaders& headers) {
    const corvane::StoredLayout& layout = headers.layout;
    if (!layout.Accepted() || !headers.fileLength || layout.rowBytes == 0) return 0;
    const auto height = static_cast<std::uint64_t>(layout.height);
    const std::uint64_t rowsBytes =
        *headers.fileLength > layout.pixelOffset ? *headers.fileLength - layout.pixelOffset : 0;
    // Only whole rows count as present, so a partial last row is missing. Example: height 100,
    // rowBytes 40 and 2000 bytes after the pixel offset give 50 rows present and 50 missing.
    return height - std::min(height, rowsBytes / layout.rowBytes);
}

CutShortVerdict JudgeCutShort(const std::filesystem::path& input, const std::string& shownInput, bool refuse) {
    const InputHeaders headers = ReadInputHeaders(input);
    const std::uint64_t missing = MissingRows(headers);
    if (missing == 0) return {};
    const std::string count =
        "cut short: " + std::to_string(missing) + " of " + std::to_string(headers.layout.height) + " rows missing";
    if (refuse) return {ReportFailure(Failure::CannotRead, shownInput, count + " (--strict)"), ""};
    return {std::nullopt, "bmpflip: warning: " + shownInput + ": " + count + ", filled in (--strict refuses it)\n"};
}
