#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// One row of tests/data/bmpsuite/manifest.tsv.
struct CorpusEntry {
    std::string set;   // "good" or "bad"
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

// Test names and failure messages show the file, not the record's bytes.
inline void PrintTo(const CorpusEntry& entry, std::ostream* out) { *out << entry.set << "/" << entry.file; }

}  // namespace testing_support
