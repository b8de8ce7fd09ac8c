/*
 * Decides in input order what each file of a batch becomes: its output is the input itself when no
 * folder is given, otherwise its file name inside that folder. Outputs are keyed by their
 * canonical spelling, keeping the first input to claim each, so a later input that collides is
 * refused as named twice or written twice.
 */
#include "batch_plan.h"

#include <filesystem>
#include <map>

#include "host_paths.h"
#include "quoted_name.h"

namespace {

#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::string FileName(const std::string& path) {
    // dir/a.bmp gives a.bmp, and a path with no separator is its own name; on Windows a backslash
    // also separates.
    const std::size_t lastSeparator = path.find_last_of(kPathSeparators);
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    // folder.back() requires a non-empty folder, and PlanBatch calls this only when a folder is
    // given; out and out/ both give out/a.bmp.
    const bool endsWithSeparator = std::string(kPathSeparators).find(folder.back()) != std::string::npos;
    return folder + (endsWithSeparator ? "" : "/") + name;
}

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    // An error counts as different files.
    return std::filesystem::equivalent(PathFromUtf8(first), PathFromUtf8(second), error) && !error;
}

// One spelling for every way of naming a file ("a.bmp", "./a.bmp", a link to it).
std::filesystem::path Identity(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(PathFromUtf8(path), error);
    return error ? PathFromUtf8(path) : canonical;
}

}  // namespace

std::vector<PlannedFlip> PlanBatch(const std::vector<std::string>& inputPaths, const std::string& outputFolder,
                                   const FlipRequest& settings) {
    std::vector<PlannedFlip> plan;
    plan.reserve(inputPaths.size());
    std::map<std::filesystem::path, std::filesystem::path> inputOfOutput;  // the first input to write each output
    for (const std::string& input : inputPaths) {
        const bool inPlace = outputFolder.empty();
        const std::string output = inPlace ? input : PathInFolder(outputFolder, FileName(input));
        FlipRequest request = settings;
        request.inputPath = input;
        request.outputPath = output;
        PlannedFlip planned{std::move(request), std::nullopt};
        const auto [earlier, first] = inputOfOutput.emplace(Identity(output), Identity(input));
        if (!inPlace && SameFile(input, output)) {
            planned.refusal = ReportFailure(Failure::InputInOutputFolder, QuoteName(input));
        } else if (!first && earlier->second == Identity(input)) {
            planned.refusal = ReportFailure(Failure::NamedTwice, QuoteName(input));
        } else if (!first) {
            planned.refusal = ReportFailure(Failure::WrittenTwice, QuoteName(output));
        }
        plan.push_back(std::move(planned));
    }
    return plan;
}
