/*
 * Checks the colour tables of the indexed depths. MakeGrayscaleColorTable fills an even grey ramp
 * and is refused at depth 24. NearestColorIndex picks the entry at the smallest distance, ignores
 * alpha and gives ties to the lowest index.
 */
#include <gtest/gtest.h>

#include <corvane/bmp_image.h>

#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;

namespace CORVANE_TEST_FILE {

TEST(GrayscaleTable, RampsForEachIndexedDepth) {
    struct Case {
        int depth;
        int index;
        std::uint8_t grey;
    };
    // Grey rises evenly from 0 to 255 across the entries: 4 bits has 16 entries, so each step is
    // 255 / 15 = 17.
    for (const Case& c : {Case{1, 0, 0}, Case{1, 1, 255}, Case{4, 1, 17}, Case{4, 15, 255}, Case{8, 0, 0},
                          Case{8, 77, 77}, Case{8, 255, 255}}) {
        BmpImage image;
        ASSERT_TRUE(image.SetBitDepth(c.depth));
        ASSERT_TRUE(corvane::MakeGrayscaleColorTable(image));
        EXPECT_EQ(image.GetColor(c.index), (Pixel{c.grey, c.grey, c.grey, 0})) << c.depth << "/" << c.index;
    }
}

TEST(GrayscaleTable, RefusedWithoutATableAndChangesNothing) {
    BmpImage image;
    // A new image is at depth 24, which has no table to fill.
    EXPECT_FALSE(corvane::MakeGrayscaleColorTable(image));
    EXPECT_EQ(image.BitDepth(), 24);
    EXPECT_FALSE(image.HasColorTable());
}

struct NearestCase {
    int depth;
    Pixel color;
    int expectedIndex;
};

class NearestColor : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestColor, PicksTheLowestIndexAtTheSmallestDistance) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(GetParam().depth));
    EXPECT_EQ(image.NearestColorIndex(GetParam().color), GetParam().expectedIndex);
}

// At 1 bit, 100 is nearer to black (100 away) than to white (155), and 130 is nearer to white (125
// against 130).
INSTANTIATE_TEST_SUITE_P(StandardTables, NearestColor,
                         testing::Values(NearestCase{8, {255, 255, 255, 0}, 255}, NearestCase{8, {0, 0, 0, 0}, 0},
                                         NearestCase{8, {0, 0, 0, 200}, 0},      // alpha takes no part
                                         NearestCase{4, {64, 64, 64, 0}, 0},     // equally far from entries 0 to 7
                                         NearestCase{4, {200, 200, 200, 0}, 8},  // light grey
                                         NearestCase{4, {250, 0, 5, 0}, 12},     // nearest is pure blue
                                         NearestCase{1, {100, 100, 100, 0}, 0}, NearestCase{1, {130, 130, 130, 0}, 1},
                                         NearestCase{24, {1, 2, 3, 0}, 0}));  // no table: every entry is white

TEST(NearestColor, TiesGoToTheLowestIndexOfACustomTable) {
    BmpImage image;
    ASSERT_TRUE(image.SetBitDepth(4));
    // Starts from an all-black table, so only entries 5 and 9 differ.
    for (int index = 0; index < 16; ++index) ASSERT_TRUE(image.SetColor(index, Pixel{0, 0, 0, 0}));
    ASSERT_TRUE(image.SetColor(5, Pixel{10, 10, 10, 0}));
    ASSERT_TRUE(image.SetColor(9, Pixel{10, 10, 10, 9}));
    // Entries 5 and 9 differ only in alpha, which takes no part in the distance, so they tie and
    // the lower index, 5, wins.
    EXPECT_EQ(image.NearestColorIndex(Pixel{9, 10, 11, 0}), 5);
}

}  // namespace CORVANE_TEST_FILE
