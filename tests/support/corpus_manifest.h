#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// One row of tests/data/bmpsuite/manifest.tsv.
struct CorpusEntry {
    std::string set;  // "good" or "bad"
    std::string file;
    bool loads = false;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    std::string compare;  // "rgb", "bits:R,G,B" or "none"

    std::string Path() const;
    std::string ExpectedPath() const;  // the reference picture, when compare is not "none"
};

std::vector<CorpusEntry> ReadCorpusManifest();

// A test name for the entry: its folder and file name with every other character an underscore.
inline std::string CorpusTestName(const testing::TestParamInfo<CorpusEntry>& info) {
    std::string name = info.param.set + "_" + info.param.file;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// Test names and failure messages show the file, not the record's bytes.
inline void PrintTo(const CorpusEntry& entry, std::ostream* out) { *out << entry.set << "/" << entry.file; }

}  // namespace testing_support
