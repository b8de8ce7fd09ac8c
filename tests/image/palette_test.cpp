// A palette read from a file's head is the table Load gives the image, and its nearest index is the
// image's, ties and repeated colours included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "file_handle.h"
#include "file_head.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::FileHead;
using corvane::HeadReading;
using corvane::Pixel;
using testing_support::BmpFields;
using testing_support::Bytes;

namespace CORVANE_TEST_FILE {

struct PaletteCase {
    const char* name;
    int depth;
    std::uint32_t storedEntries;                  // clrUsed: 0 stores the depth's whole table
    std::vector<Pixel> entries;                   // the entries the file holds (it may end before the stored count)
    std::vector<Pixel> queries;                   // colours looked up besides every entry and white
    std::vector<std::pair<int, Pixel>> expected;  // entries the file does not set, and what they hold
};

void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

// A 1 by 1 picture of the case's depth with its table, ending right after the table when the file
// holds fewer entries than it stores.
Bytes PaletteFile(const PaletteCase& c) {
    const std::uint32_t tableCount = c.storedEntries != 0 ? c.storedEntries : 1u << c.depth;
    BmpFields fields;
    fields.bitCount = static_cast<std::uint16_t>(c.depth);
    fields.clrUsed = c.storedEntries;
    fields.offBits = 54 + 4 * tableCount;
    Bytes body;
    for (const Pixel& entry : c.entries) body.insert(body.end(), {entry.blue, entry.green, entry.red, entry.alpha});
    if (c.entries.size() == tableCount) body.insert(body.end(), {0, 0, 0, 0});  // the one row
    return testing_support::BuildBmp(fields, body);
}

class PaletteMatchesImageTable : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteMatchesImageTable, EntriesAndNearestIndexes) {
    const PaletteCase& c = GetParam();
    testing_support::TempDir folder;
    const std::string path = folder.File("table.bmp");
    testing_support::WriteFileBytes(path, PaletteFile(c));

    BmpImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    ASSERT_EQ(image.BitDepth(), c.depth);
    corvane::FileHandle file(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(file);
    FileHead head;
    ASSERT_EQ(corvane::ReadFileHead(file.get(), std::nullopt, head), HeadReading::Read);

    ASSERT_EQ(head.palette.Count(), image.ColorCount());
    for (int index = 0; index < image.ColorCount(); ++index) {
        EXPECT_EQ(head.palette.Get(index), image.GetColor(index)) << "entry " << index;
    }
    for (const auto& [index, color] : c.expected) EXPECT_EQ(head.palette.Get(index), color) << "entry " << index;
    std::vector<Pixel> queries = c.queries;
    queries.push_back(corvane::kWhite);
    for (int index = 0; index < image.ColorCount(); ++index) queries.push_back(image.GetColor(index));
    for (const Pixel& color : queries) {
        EXPECT_EQ(head.palette.NearestIndex(color), image.NearestColorIndex(color))
            << int{color.blue} << "," << int{color.green} << "," << int{color.red};
    }
}

constexpr Pixel kBlack{0, 0, 0, 0};
constexpr Pixel kGrey{20, 20, 20, 0};

INSTANTIATE_TEST_SUITE_P(
    Tables, PaletteMatchesImageTable,
    testing::Values(
        // Midway between two entries: the lower index wins.
        PaletteCase{"Tie", 1, 0, {kBlack, kGrey}, {{10, 10, 10, 0}, {10, 10, 10, 77}}, {{1, kGrey}}},
        // Entry 3 repeats entry 1 with another alpha: it maps to 1; the colour between 1 and 2 ties.
        PaletteCase{"RepeatedColours",
                    4,
                    4,
                    {{9, 9, 9, 0}, kGrey, {30, 30, 30, 0}, {20, 20, 20, 5}},
                    {{25, 25, 25, 0}, {21, 19, 20, 0}},
                    {{4, corvane::kWhite}}},
        // Two stored of 16: the rest are white, so white maps to entry 2.
        PaletteCase{
            "ShortTable", 4, 2, {kBlack, kGrey}, {{200, 200, 200, 0}}, {{2, corvane::kWhite}, {15, corvane::kWhite}}},
        // The file ends after two of four stored entries: entries 2 and 3 keep their standard
        // colours, entries 4 on are white.
        PaletteCase{"CutTable",
                    8,
                    4,
                    {kGrey, kGrey},
                    {{0, 0, 128, 0}, {128, 128, 128, 0}},
                    {{2, {0, 128, 0, 0}}, {3, {0, 128, 128, 0}}, {4, corvane::kWhite}, {255, corvane::kWhite}}},
        // A whole 8-bit table of one colour: every lookup ties, and entry 0 wins.
        PaletteCase{"FullTable", 8, 0, std::vector<Pixel>(256, Pixel{64, 32, 32, 0}), {{63, 33, 32, 0}}, {}}),
    [](const testing::TestParamInfo<PaletteCase>& tested) { return std::string(tested.param.name); });

}  // namespace CORVANE_TEST_FILE
