/*
 * Loads the bmpsuite manifest, a tab-separated table with one row of column names, into
 * CorpusEntry records. It also forms the path of each listed file and of its expected .pam picture
 * below the test data folder.
 */
#include "corpus_manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bmp_builder.h"

namespace testing_support {

namespace {

// An empty or non-numeric column gives 0, and an out-of-range number also gives 0, since
// std::out_of_range is caught too. std::stoi reads a leading number, so "12px" gives 12.
int NumberOrZero(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::string CorpusEntry::Path() const { return TestDataPath("bmpsuite/" + set + "/" + file); }

std::string CorpusEntry::ExpectedPath() const {
    // The last four characters, the extension, are replaced: "pal8.bmp" gives
    // "bmpsuite/expected/pal8.pam".
    return TestDataPath("bmpsuite/expected/" + file.substr(0, file.size() - 4) + ".pam");
}

std::vector<CorpusEntry> ReadCorpusManifest() {
    std::ifstream in(TestDataPath("bmpsuite/manifest.tsv"));
    if (!in) throw std::runtime_error("cannot read the corpus manifest");
    std::vector<CorpusEntry> entries;
    std::string line;
    // The first line only names the columns and is dropped before the loop.
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream columns(line);
        std::string loads, width, height, depth;
        CorpusEntry entry;
        // Columns missing at the end of a row stay empty, so loads becomes false, the numbers
        // become 0 and compare becomes "".
        std::getline(columns, entry.set, '\t');
        std::getline(columns, entry.file, '\t');
        std::getline(columns, loads, '\t');
        std::getline(columns, width, '\t');
        std::getline(columns, height, '\t');
        std::getline(columns, depth, '\t');
        std::getline(columns, entry.compare, '\t');
        entry.loads = loads == "yes";
        entry.width = NumberOrZero(width);
        entry.height = NumberOrZero(height);
        entry.bitDepth = NumberOrZero(depth);
        // Rows without a file name, such as blank lines, are left out.
        if (!entry.file.empty()) entries.push_back(entry);
    }
    return entries;
}

}  // namespace testing_support
