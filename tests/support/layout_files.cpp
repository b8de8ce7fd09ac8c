/*
 * Generates random BMP files of many layouts for tests. AllLayoutKinds lists header sizes, depths
 * and compressions, and DrawLayoutSpec turns one kind into a LayoutFileRecipe with random sizes,
 * colour counts, gap and trailing bytes. WriteLayoutFile then draws the masks, colour table,
 * pixels, trailing part and info header from that recipe. It joins them after a 14-byte file
 * header and patches the file size last. Each step draws from the one generator passed in, in a
 * fixed order.
 */
#include "layout_files.h"

#include <algorithm>
#include <array>

#include "random_bmp.h"

namespace testing_support {

namespace {

constexpr std::uint32_t kOs2OneHeaderSize = 12;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // "MBED"
constexpr std::uint32_t kColourSpaceSrgb = 0x73524742;  // "sRGB"

// These are the sizes from 16 to 64 in steps of 4, leaving out 40, 52 and 56, which IsOs2Header
// treats as Windows headers.
const std::vector<std::uint32_t> kOs2TwoHeaderSizes = {16, 20, 24, 28, 32, 36, 44, 48, 60, 64};

// Gives 0 to bound - 1 by taking the remainder, so bound must be positive.
int Below(std::mt19937& random, int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); }
bool Chance(std::mt19937& random, int percent) { return Below(random, 100) < percent; }

void PutLittleEndian(Bytes& bytes, std::size_t offset, std::uint64_t value, int byteCount) {
    for (int index = 0; index < byteCount; ++index)
        bytes[offset + index] = static_cast<std::uint8_t>(value >> (8 * index));
}

// A run of 1 to `room` pixels, short ones more often.
int RunLength(std::mt19937& random, int room) {
    // Half the time runs are capped at 8 pixels. room must be at least 1: with room 3, the run is
    // 1 to 3 pixels.
    const int longest = std::min(room, Chance(random, 50) ? 8 : 255);
    return 1 + Below(random, longest);
}

// Red, green, blue and alpha masks of the depth, one of the usual sets.
std::array<std::uint32_t, 4> DrawMasks(std::uint16_t bitCount, std::mt19937& random) {
    static constexpr std::array<std::array<std::uint32_t, 4>, 3> kSixteen = {
        {{0x7C00, 0x03E0, 0x001F, 0}, {0xF800, 0x07E0, 0x001F, 0}, {0x0F00, 0x00F0, 0x000F, 0xF000}}};
    static constexpr std::array<std::array<std::uint32_t, 4>, 3> kThirtyTwo = {
        {{0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, {0xFF, 0xFF00, 0xFF0000, 0}}};
    // Depth 16 picks one of the 16-bit sets, and every other depth picks one of the 32-bit sets.
    return bitCount == 16 ? kSixteen[Below(random, 3)] : kThirtyTwo[Below(random, 3)];
}

// Colours from a small pool, so that tables repeat some of them.
Bytes ColourTable(std::uint32_t entries, int entryBytes, std::mt19937& random) {
    // The pool holds 1 to 6 colours. Each table entry takes a colour from the pool, and half the
    // time that colour is replaced by a fresh random one.
    std::vector<std::array<std::uint8_t, 4>> pool(1 + Below(random, 6));
    for (auto& colour : pool)
        for (auto& channel : colour) channel = RandomByte(random);
    Bytes table;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        std::array<std::uint8_t, 4> colour = pool[Below(random, static_cast<int>(pool.size()))];
        if (Chance(random, 50))
            for (auto& channel : colour) channel = RandomByte(random);
        // entryBytes of 3 keeps blue, green and red only, for OS/2 1.x tables; 4 keeps all four
        // bytes.
        table.insert(table.end(), colour.begin(), colour.begin() + entryBytes);
    }
    return table;
}

// Where the pixels end and what follows them.
struct TrailingPart {
    Bytes bytes;
    std::uint32_t profileData = 0;  // from the info header's start
    std::uint32_t profileSize = 0;
};

TrailingPart DrawTrailingPart(const LayoutFileRecipe& recipe, std::uint64_t pixelEnd, std::mt19937& random) {
    TrailingPart trailing;
    AppendRandomBytes(trailing.bytes, recipe.trailingBytes, random);
    // Only 124-byte headers with trailing bytes get an embedded profile, placed after a gap of 0
    // to 3 bytes. With trailing 10, gap 2 and pixelEnd 500, profileData is 500 + 2 - 14 = 488 and
    // profileSize is 8.
    if (recipe.infoHeaderSize == kV5HeaderSize && recipe.trailingBytes > 0) {
        const std::uint32_t gap =
            static_cast<std::uint32_t>(Below(random, static_cast<int>(std::min(4u, recipe.trailingBytes))));
        trailing.profileData = static_cast<std::uint32_t>(pixelEnd + gap - kFileHeaderBytes);
        trailing.profileSize = recipe.trailingBytes - gap;
    }
    return trailing;
}

// The info header: all fields of the 124-byte header (or the 64-byte OS/2 2.x one) cut to its size.
struct InfoHeaderValues {
    std::uint32_t sizeImage = 0;
    std::uint32_t profileData = 0;
    std::uint32_t profileSize = 0;
};

Bytes InfoHeader(const LayoutFileRecipe& recipe, const InfoHeaderValues& values, std::mt19937& random) {
    Bytes header;
    AppendLittleEndian32(header, recipe.infoHeaderSize);
    // The 12-byte OS/2 1.x header has 16-bit width and height and no sign for top-down; these
    // kinds never allow top-down.
    if (recipe.infoHeaderSize == kOs2OneHeaderSize) {
        AppendLittleEndian16(header, static_cast<std::uint16_t>(recipe.width));
        AppendLittleEndian16(header, static_cast<std::uint16_t>(recipe.height));
        AppendLittleEndian16(header, 1);
        AppendLittleEndian16(header, recipe.bitCount);
        return header;
    }
    AppendLittleEndian32(header, static_cast<std::uint32_t>(recipe.width));
    // A top-down picture is stored with a negative height.
    AppendLittleEndian32(header, static_cast<std::uint32_t>(recipe.topDown ? -recipe.height : recipe.height));
    AppendLittleEndian16(header, 1);
    AppendLittleEndian16(header, recipe.bitCount);
    AppendLittleEndian32(header, recipe.compression);
    AppendLittleEndian32(header, values.sizeImage);
    AppendLittleEndian32(header, static_cast<std::uint32_t>(random()));  // resolutions, any value
    AppendLittleEndian32(header, static_cast<std::uint32_t>(random()));
    AppendLittleEndian32(header, recipe.colorsUsed);
    // The important-colours count is 0 or 1, and only when a colour count is set.
    AppendLittleEndian32(header, recipe.colorsUsed == 0 ? 0 : static_cast<std::uint32_t>(Below(random, 2)));
    // OS/2 2.x headers are zero-filled from byte 40 to 64, and then cut to their declared size. A
    // 16-byte header therefore keeps only its size, width, height, planes and depth.
    if (IsOs2Header(recipe.infoHeaderSize)) {
        header.resize(64, 0);  // units, recording, rendering, sizes, encoding, identifier
    } else {
        // Windows headers continue with masks and the V4/V5 fields. Once cut, a 52-byte header
        // keeps three masks, 56 keeps four, 108 stops before the intent, and 124 keeps everything.
        for (const std::uint32_t mask : DrawMasks(recipe.bitCount == 16 ? 16 : 32, random))
            AppendLittleEndian32(header, mask);
        AppendLittleEndian32(header, values.profileSize > 0 ? kProfileEmbedded : kColourSpaceSrgb);
        AppendRandomBytes(header, 48, random);                 // end points and gamma
        AppendLittleEndian32(header, 1u << Below(random, 4));  // intent
        AppendLittleEndian32(header, values.profileData);
        AppendLittleEndian32(header, values.profileSize);
        AppendLittleEndian32(header, 0);
    }
    // A 40-byte header loses everything after the important-colours count, so its masks, when
    // needed, follow it instead.
    header.resize(recipe.infoHeaderSize);
    return header;
}

Bytes PixelBytes(const LayoutFileRecipe& recipe, std::mt19937& random) {
    if (recipe.compression == 1 || recipe.compression == 2) {
        return recipe.runLengthStream.empty()
                   ? RandomRunLengthStream(recipe.width, recipe.height, recipe.bitCount, random)
                   : recipe.runLengthStream;
    }
    Bytes pixels;
    // Uncompressed rows are padded: width 10 at 4 bits gives 8 bytes per row, times the height.
    AppendRandomBytes(pixels, StoredRowBytesOf(recipe) * static_cast<std::uint64_t>(recipe.height), random);
    return pixels;
}

std::uint32_t SizeImageOf(const LayoutFileRecipe& recipe, const Bytes& pixels, std::mt19937& random) {
    const bool runLength = recipe.compression == 1 || recipe.compression == 2;
    // 15% of uncompressed files declare an image size of 0; run-length files always give the true
    // stream length.
    if (!runLength && Chance(random, 15)) return 0;
    return static_cast<std::uint32_t>(pixels.size());
}

// Appends a run-length instruction's bytes.
void Append(Bytes& stream, std::initializer_list<int> values) {
    for (const int value : values) stream.push_back(static_cast<std::uint8_t>(value));
}

// An absolute run of `count` random pixels, padded to a 16-bit boundary.
void AppendAbsoluteRun(Bytes& stream, int count, std::uint16_t bitCount, std::mt19937& random) {
    Append(stream, {0, count});
    // 8-bit runs take one byte per pixel and 4-bit runs half a byte, rounded up. The data is then
    // padded to even: 5 pixels at 4 bits give 3 + 1 = 4 bytes.
    const int dataBytes = bitCount == 8 ? count : (count + 1) / 2;
    AppendRandomBytes(stream, static_cast<std::size_t>(dataBytes + dataBytes % 2), random);
}

}  // namespace

bool IsOs2Header(std::uint32_t infoHeaderSize) {
    // 12 is the OS/2 1.x header. Sizes 16 to 64 other than 40, 52 and 56 count as OS/2 2.x, and
    // anything else, such as 108 or 124, does not.
    if (infoHeaderSize == kOs2OneHeaderSize) return true;
    return infoHeaderSize >= 16 && infoHeaderSize <= 64 && infoHeaderSize != 40 && infoHeaderSize != 52 &&
           infoHeaderSize != 56;
}

const std::vector<LayoutKind>& AllLayoutKinds() {
    // Each kind gives a name, the header sizes it may use, its depth, its compression and whether
    // top-down is allowed. Only the uncompressed Windows kinds allow top-down.
    static const std::vector<LayoutKind> kinds = {
        {"rgb1", {40, 52, 56, 108, 124}, 1, 0, true},
        {"rgb2", {40, 124}, 2, 0, true},
        {"rgb4", {40, 108}, 4, 0, true},
        {"rgb8", {40, 56, 124}, 8, 0, true},
        {"rgb16", {40, 108}, 16, 0, true},
        {"rgb24", {40, 52, 124}, 24, 0, true},
        {"rgb32", {40, 56, 108, 124}, 32, 0, true},
        {"rgb64", {40, 124}, 64, 0, true},
        {"bitfields16", {40, 52, 56, 108, 124}, 16, 3, true},
        {"bitfields32", {40, 52, 56, 108, 124}, 32, 3, true},
        {"alphabitfields16", {40, 56, 108, 124}, 16, 6, true},
        {"alphabitfields32", {40, 56, 108, 124}, 32, 6, true},
        {"os2v1_1", {12}, 1, 0, false},
        {"os2v1_4", {12}, 4, 0, false},
        {"os2v1_8", {12}, 8, 0, false},
        {"os2v1_24", {12}, 24, 0, false},
        {"os2v2_1", kOs2TwoHeaderSizes, 1, 0, false},
        {"os2v2_4", kOs2TwoHeaderSizes, 4, 0, false},
        {"os2v2_8", kOs2TwoHeaderSizes, 8, 0, false},
        {"os2v2_24", kOs2TwoHeaderSizes, 24, 0, false},
        {"rle8", {40, 108, 124}, 8, 1, false},
        {"rle4", {40, 108, 124}, 4, 2, false},
    };
    return kinds;
}

std::vector<LayoutKind> UncompressedLayoutKinds() {
    std::vector<LayoutKind> kinds;
    for (const LayoutKind& kind : AllLayoutKinds())
        if (kind.compression != 1 && kind.compression != 2) kinds.push_back(kind);
    return kinds;
}

std::uint32_t TableEntriesOf(const LayoutFileRecipe& recipe) {
    // A set colour count wins. Otherwise depths of 8 bits or fewer get a full table (8 bits: 256
    // entries), and deeper ones get none.
    if (recipe.colorsUsed != 0) return recipe.colorsUsed;
    return recipe.bitCount <= 8 ? 1u << recipe.bitCount : 0;
}

std::uint32_t MasksAfterHeaderOf(const LayoutFileRecipe& recipe) {
    // Only 40-byte headers keep masks after the header: 3 for compression 3 and 4 for compression
    // 6, because larger headers hold them inside.
    if (recipe.infoHeaderSize != 40) return 0;
    if (recipe.compression == 3) return 3;
    return recipe.compression == 6 ? 4 : 0;
}

std::uint64_t StoredRowBytesOf(const LayoutFileRecipe& recipe) {
    return (static_cast<std::uint64_t>(recipe.width) * recipe.bitCount + 31) / 32 * 4;
}

LayoutFileRecipe DrawLayoutSpec(const LayoutKind& kind, bool topDown, std::mt19937& random) {
    LayoutFileRecipe recipe;
    recipe.infoHeaderSize = kind.infoHeaderSizes[Below(random, static_cast<int>(kind.infoHeaderSizes.size()))];
    recipe.bitCount = kind.bitCount;
    recipe.compression = kind.compression;
    // A quarter of the time the picture is 1 to 9 pixels wide, otherwise 1 to 300. Its height is 1
    // to 3 a quarter of the time, otherwise 1 to 40.
    recipe.width = 1 + Below(random, Chance(random, 25) ? 9 : 300);
    recipe.height = 1 + Below(random, Chance(random, 25) ? 3 : 40);
    recipe.topDown = topDown && kind.topDownAllowed;
    // The colour-count field lies at bytes 32 to 35 of the info header, so only headers of 36
    // bytes or more can hold it.
    const bool headerCountsColours = recipe.infoHeaderSize >= 36;
    if (headerCountsColours && recipe.bitCount <= 8 && Chance(random, 50)) {
        // The count ranges from 1 to the full table: for 1 bit, 1 or 2 entries.
        recipe.colorsUsed = 1 + static_cast<std::uint32_t>(Below(random, 1 << recipe.bitCount));
    } else if (headerCountsColours && recipe.bitCount > 8 && recipe.bitCount < 64 && Chance(random, 25)) {
        recipe.colorsUsed = 1 + static_cast<std::uint32_t>(Below(random, 16));
    }
    // Half the time the gap is 0; the other half it is 0 to 9 bytes.
    recipe.gapBytes = Chance(random, 50) ? 0 : static_cast<std::uint32_t>(Below(random, 10));
    recipe.trailingBytes = Chance(random, 50) ? 0 : 1 + static_cast<std::uint32_t>(Below(random, 40));
    return recipe;
}

Bytes WriteLayoutFile(const LayoutFileRecipe& recipe, std::mt19937& random) {
    const int entryBytes = recipe.infoHeaderSize == kOs2OneHeaderSize ? 3 : 4;
    Bytes masks;
    // Masks are drawn for every recipe, so the generator advances the same way whatever the
    // header. They are written only when MasksAfterHeaderOf asks for them.
    const auto drawnMasks = DrawMasks(recipe.bitCount, random);
    for (std::uint32_t mask = 0; mask < MasksAfterHeaderOf(recipe); ++mask)
        AppendLittleEndian32(masks, drawnMasks[mask]);
    const Bytes table = ColourTable(TableEntriesOf(recipe), entryBytes, random);
    const Bytes pixels = PixelBytes(recipe, random);
    // For a 40-byte header, 8 bits, 256 four-byte entries and no gap, the offset is 14 + 40 + 1024
    // = 1078.
    const std::uint32_t pixelOffset = kFileHeaderBytes + recipe.infoHeaderSize +
                                      static_cast<std::uint32_t>(masks.size() + table.size()) + recipe.gapBytes;
    // The trailing part is drawn before the info header, because the header records the profile's
    // place and size.
    const TrailingPart trailing = DrawTrailingPart(recipe, pixelOffset + pixels.size(), random);
    const Bytes info =
        InfoHeader(recipe, {SizeImageOf(recipe, pixels, random), trailing.profileData, trailing.profileSize}, random);

    // The four zero bytes hold the place of the file size, which is filled in at the end.
    Bytes file = {'B', 'M', 0, 0, 0, 0};
    AppendRandomBytes(file, 4, random);  // reserved
    AppendLittleEndian32(file, pixelOffset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), masks.begin(), masks.end());
    file.insert(file.end(), table.begin(), table.end());
    AppendRandomBytes(file, recipe.gapBytes, random);
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), trailing.bytes.begin(), trailing.bytes.end());
    const bool runLength = recipe.compression == 1 || recipe.compression == 2;
    // 12% of uncompressed files declare a random file size; all other files declare their true
    // length.
    PutLittleEndian(file, 2, !runLength && Chance(random, 12) ? random() : file.size(), 4);
    return file;
}

// Builds a run-length stream by tracking the current column and row. It mixes encoded runs,
// absolute runs, deltas, end-of-line marks and a possibly early end of bitmap.
Bytes RandomRunLengthStream(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::mt19937& random) {
    Bytes stream;
    int x = 0;
    int y = 0;
    while (y < height) {
        const bool lastRow = y + 1 == height;
        // At a row's end, or by a 6% chance, the stream either ends, half the time on the last row
        // or 3% on any row, or moves to the next line.
        if (x == width || Chance(random, 6)) {
            if ((lastRow && Chance(random, 50)) || Chance(random, 3)) break;  // end of bitmap, maybe early
            Append(stream, {0, 0});                                           // end of line
            x = 0;
            ++y;
            continue;
        }
        const int choice = Below(random, 10);
        // An encoded run is forced when fewer than 3 columns remain, because an absolute run needs
        // at least 3 pixels: the second bytes 0, 1 and 2 are escapes.
        if (choice < 4 || (choice < 8 && width - x < 3)) {
            const int count = RunLength(random, width - x);
            Append(stream, {count, RandomByte(random)});
            x += count;
        } else if (choice < 8) {
            // With room min(width - x, 255) - 2, the count is 3 up to 255 and never passes the
            // row's end.
            const int count = 2 + RunLength(random, std::min(width - x, 255) - 2);
            AppendAbsoluteRun(stream, count, bitCount, random);
            x += count;
        } else {
            // The delta does not move down on the last row, and it moves at most 255 rows down and
            // never past the height. When it does not move down, it moves at least one column
            // right, so the loop always advances.
            const int down = lastRow || Chance(random, 50) ? 0 : Below(random, std::min(height - 1 - y, 255) + 1);
            const int right = down == 0 ? RunLength(random, width - x) : Below(random, std::min(width - x, 255) + 1);
            Append(stream, {0, 2, right, down});
            x += right;
            y += down;
        }
    }
    // Every stream ends with the end-of-bitmap mark, whether the loop broke early or covered all
    // rows.
    Append(stream, {0, 1});
    return stream;
}

}  // namespace testing_support
