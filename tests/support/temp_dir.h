#pragma once

#include <string>

namespace testing_support {

// A fresh folder for one test, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::string ListEntries() const;

private:
    std::string path;
};

}  // namespace testing_support
