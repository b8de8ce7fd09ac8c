/*
 * Makes a fresh folder under the system's temporary directory, deletes it with all its contents on
 * destruction, and lists its entries as one sorted string.
 */
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <vector>

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // Names join a random number with a process-wide counter. create_directory returns false
        // when the name is already taken, so the loop tries another.
        const auto candidate = base / ("corvane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Passing the error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::ListEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

}  // namespace testing_support
