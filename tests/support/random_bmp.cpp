/*
 * Builds random BMP files for the loader tests. A depth, a size, an info header size and two
 * resolutions are drawn. Then the body is assembled in order: the tail of the info header, the
 * 16-bit masks or a colour table, a gap, rows of random bytes and sometimes trailing junk.
 * BuildBmp puts the fields in front of the body. The three overloads lead to the last one, whose
 * PixelCoding says whether the table or masks are drawn or given. Every choice comes from the one
 * mt19937, so the same seed gives the same file.
 */
#include "random_bmp.h"

#include <algorithm>
#include <array>

namespace testing_support {

namespace {

constexpr std::array<std::uint16_t, 6> kDepths{1, 4, 8, 16, 24, 32};
// Forty is listed twice, so a plain 40-byte header is drawn twice as often as each longer size.
constexpr std::array<std::uint32_t, 6> kInfoSizes{40, 40, 52, 56, 108, 124};

struct MaskSet {
    std::uint16_t red, green, blue;
};

// 5-5-5, 5-6-5, all zero, non-contiguous, wider than 8 bits, and one field empty.
constexpr std::array<MaskSet, 6> kMaskSets{{{0x7C00, 0x03E0, 0x001F},
                                            {0xF800, 0x07E0, 0x001F},
                                            {0, 0, 0},
                                            {0x0A0A, 0x5050, 0xA005},
                                            {0x0FFF, 0xF000, 0},
                                            {0xFF00, 0x00FF, 0}}};

// Draws 0 to below - 1 by taking the remainder; below must be positive.
int Pick(std::mt19937& random, int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); }

// Table entries with random alpha; about a quarter repeat an earlier entry.
void AppendColorTable(Bytes& bytes, int entries, std::mt19937& random) {
    const std::size_t start = bytes.size();
    for (int index = 0; index < entries; ++index) {
        // After the first entry, about one in four copies the four bytes of a random earlier
        // entry. Since Pick gives an index below the current one, those bytes already exist.
        if (index > 0 && Pick(random, 4) == 0) {
            const std::size_t earlier = start + 4 * static_cast<std::size_t>(Pick(random, index));
            for (int byte = 0; byte < 4; ++byte) bytes.push_back(bytes[earlier + static_cast<std::size_t>(byte)]);
        } else {
            AppendRandomBytes(bytes, 4, random);
        }
    }
}

// Every entry of the depth's table, each colour different from all the others (alpha aside), or
// with `repeats` entries then made copies of others.
void AppendDistinctColorTable(Bytes& bytes, int entries, int repeats, std::mt19937& random) {
    const std::size_t start = bytes.size();
    for (int index = 0; index < entries; ++index) {
        // The first byte of each entry holds its index, so up to 256 entries all differ in colour
        // whatever the random bytes after it are.
        bytes.push_back(static_cast<std::uint8_t>(index));
        AppendRandomBytes(bytes, 3, random);
    }
    for (int repeat = 0; repeat < repeats; ++repeat) {
        // Each repeat copies the three colour bytes of one random entry over those of another,
        // leaving the fourth byte alone. The two picks can be the same entry.
        const std::size_t copy = start + 4 * static_cast<std::size_t>(Pick(random, entries));
        const std::size_t original = start + 4 * static_cast<std::size_t>(Pick(random, entries));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(original), 3,
                    bytes.begin() + static_cast<std::ptrdiff_t>(copy));
    }
}

std::int32_t RandomResolution(std::mt19937& random) {
    // Each case has chance one quarter: zero, a negative value, the fixed 3780, or a positive
    // value below 100000.
    switch (Pick(random, 4)) {
        case 0: return 0;
        case 1: return -static_cast<std::int32_t>(random() % 100000);
        case 2: return 3780;
        default: return static_cast<std::int32_t>(random() % 100000);
    }
}

int TableEntries(int depth, std::mt19937& random) {
    const int full = 1 << depth;
    // A quarter of tables are full, a quarter are one to three entries longer, and half are 0 to
    // full entries. For example, at depth 4 full is 16, a long table has 17 to 19 entries and a
    // short one 0 to 16.
    switch (Pick(random, 4)) {
        case 0: return full;
        case 1: return full + 1 + Pick(random, 3);  // more than the depth needs
        default: return Pick(random, full + 1);     // short, possibly empty
    }
}

}  // namespace

Bytes RandomBmpFile(std::mt19937& random) {
    const std::uint16_t depth = kDepths[static_cast<std::size_t>(Pick(random, kDepths.size()))];
    const std::int32_t width = 1 + Pick(random, 37);
    return RandomBmpFile(random, BmpShape{depth, width, 1 + Pick(random, 9)});
}

Bytes RandomBmpFile(std::mt19937& random, const BmpShape& shape) {
    return RandomBmpFile(random, shape, PixelCoding::Drawn);
}

Bytes RandomBmpFile(std::mt19937& random, const BmpShape& shape, PixelCoding coding) {
    BmpFields fields;
    fields.bitCount = shape.bitCount;
    fields.width = shape.width;
    fields.height = shape.height;
    fields.infoSize = kInfoSizes[static_cast<std::size_t>(Pick(random, kInfoSizes.size()))];
    fields.xPelsPerMeter = RandomResolution(random);
    fields.yPelsPerMeter = RandomResolution(random);

    // Everything after the 54 header bytes: the rest of a longer info header, then table or masks.
    Bytes body;
    // Masks occur only at 16 bits. Under Drawn they are chosen two times in three; otherwise only
    // the two mask codings get them, so NoMasks keeps compression 0.
    const bool withMasks =
        fields.bitCount == 16 &&
        (coding == PixelCoding::Drawn ? Pick(random, 3) != 0
                                      : coding == PixelCoding::Masks565 || coding == PixelCoding::Masks555);
    if (withMasks) {
        fields.compression = 3;
        // Under Drawn, one file in five gets three random words; the rest get one of the six fixed
        // sets.
        const MaskSet masks = coding == PixelCoding::Masks565   ? kMaskSets[1]
                              : coding == PixelCoding::Masks555 ? kMaskSets[0]
                              : Pick(random, 5) == 0
                                  ? MaskSet{static_cast<std::uint16_t>(random()), static_cast<std::uint16_t>(random()),
                                            static_cast<std::uint16_t>(random())}
                                  : kMaskSets[static_cast<std::size_t>(Pick(random, kMaskSets.size()))];
        // Each mask takes four bytes: its 16 bits little-endian, then two random bytes.
        for (std::uint16_t mask : {masks.red, masks.green, masks.blue}) {
            AppendLittleEndian16(body, mask);
            AppendRandomBytes(body, 2, random);  // upper halves are ignored
        }
    }
    // The masks count toward the header bytes past the first 40, and random bytes fill the rest.
    // For example, at 40 or 52 nothing is added, at 56 four bytes are added and at 108 fifty-six.
    if (body.size() < fields.infoSize - 40) AppendRandomBytes(body, fields.infoSize - 40 - body.size(), random);
    // The given tables always hold the depth's full 1 << bitCount entries.
    if (fields.bitCount <= 8 && (coding == PixelCoding::DistinctTable || coding == PixelCoding::FewRepeats)) {
        AppendDistinctColorTable(body, 1 << fields.bitCount,
                                 coding == PixelCoding::FewRepeats ? 1 + Pick(random, 8) : 0, random);
    } else if (fields.bitCount <= 8) {
        AppendColorTable(body, TableEntries(fields.bitCount, random), random);
    }

    // The gap before the rows; now and then bfOffBits points a few bytes back into the table.
    AppendRandomBytes(body, static_cast<std::size_t>(Pick(random, 3) == 0 ? Pick(random, 9) : 0), random);
    std::uint32_t offBits = 54 + static_cast<std::uint32_t>(body.size());
    // For depths up to 8, one file in five moves bfOffBits back by 1 to 7 bytes, at most the
    // body's size. The rows then start inside the table or the header tail.
    if (fields.bitCount <= 8 && Pick(random, 5) == 0)
        offBits -= static_cast<std::uint32_t>(std::min<std::size_t>(body.size(), 1 + Pick(random, 7)));
    fields.offBits = offBits;
    // This only ever shortens the body here. It drops the bytes past offBits, so the rows begin
    // exactly at offBits.
    body.resize(offBits - 54, 0);

    // Rows are padded to whole 32-bit words. For example, width 5 at 4 bits gives (20 + 31) / 32 *
    // 4 = 4 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(fields.width) * fields.bitCount + 31) / 32 * 4;
    AppendRandomBytes(body, rowBytes * static_cast<std::size_t>(fields.height), random);  // junk padding included
    // One file in four gets 1 to 16 junk bytes after the rows.
    if (Pick(random, 4) == 0) AppendRandomBytes(body, static_cast<std::size_t>(1 + Pick(random, 16)), random);
    fields.fileSize = static_cast<std::uint32_t>(54 + body.size());
    return BuildBmp(fields, body);
}

}  // namespace testing_support
