#pragma once

#include <filesystem>
#include <optional>

// A new, empty file of its own in the system's temporary folder, removed when the object goes.
class TemporaryFile {
public:
    // None when the temporary folder is unknown or no file can be made there.
    static std::optional<TemporaryFile> Create();

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& Path() const { return path; }

private:
    explicit TemporaryFile(std::filesystem::path createdPath) : path(std::move(createdPath)) {}
    void Remove() noexcept;

    std::filesystem::path path;  // empty once moved from
};
