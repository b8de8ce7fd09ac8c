#include "batch_plan.h"

#include <filesystem>
#include <set>

#include "host_paths.h"

namespace {

#if defined(_WIN32)
constexpr const char* kPathSeparators = "/\\";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::string FileName(const std::string& path) {
    const std::size_t lastSeparator = path.find_last_of(kPathSeparators);
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    const bool endsWithSeparator = std::string(kPathSeparators).find(folder.back()) != std::string::npos;
    return folder + (endsWithSeparator ? "" : "/") + name;
}

bool SameFile(const std::string& first, const std::string& second) {
    std::error_code error;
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
                                   int direction, const PixelAllowance& allowance) {
    std::vector<PlannedFlip> plan;
    plan.reserve(inputPaths.size());
    std::set<std::filesystem::path> outputs;
    for (const std::string& input : inputPaths) {
        const bool inPlace = outputFolder.empty();
        const std::string output = inPlace ? input : PathInFolder(outputFolder, FileName(input));
        PlannedFlip planned{FlipRequest{input, output, direction, allowance}, std::nullopt};
        if (!inPlace && SameFile(input, output)) {
            planned.refusal = ReportFailure(Failure::InputInOutputFolder, input);
        } else if (!outputs.insert(Identity(output)).second) {
            planned.refusal = ReportFailure(Failure::WrittenTwice, output);
        }
        plan.push_back(std::move(planned));
    }
    return plan;
}
