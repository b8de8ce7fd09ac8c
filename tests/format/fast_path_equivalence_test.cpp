// The reader and writer move rows in blocks and remember nearest-colour answers; these tests hold
// them against the plain row-by-row conversion with the public row codecs, over random pictures,
// random colour tables and files cut short at random places.
#include <gtest/gtest.h>

#include <random>

#include <corvane/bmp_image.h>

#include "bmp_builder.h"
#include "load_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::BmpImage;
using corvane::Pixel;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// Each row is padded to a whole number of 4-byte words; for example 37 pixels at 1 bit gives (37 +
// 31) / 32 * 4 = 8 bytes, and 7 pixels at 16 bits gives (112 + 31) / 32 * 4 = 16 bytes, two of
// them padding.
std::size_t StoredRowSize(int width, int depth) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32 * 4;
}

// A braced list evaluates its elements left to right, so the four draws land in red, green, blue,
// alpha in a fixed order and a given seed always yields the same pixel.
Pixel RandomPixel(std::mt19937& random) {
    return Pixel{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
}

// A picture of random colours, with colours repeating so the memo is exercised, and for indexed
// depths a random table whose entries may repeat (ties) and carry alpha.
void FillRandom(BmpImage& image, int depth, int width, int height, std::mt19937& random) {
    ASSERT_TRUE(image.SetBitDepth(depth));
    ASSERT_TRUE(image.SetSize(width, height));
    for (int index = 0; depth <= 8 && index < image.ColorCount(); ++index) {
        // About one entry in four copies entry index / 2, which is already set because index / 2
        // never exceeds index, so the table holds equal colours and nearest-colour ties must
        // resolve the same way on both paths.
        image.SetColor(index, random() % 4 == 0 ? image.GetColor(index / 2) : RandomPixel(random));
    }
    // Half the pixels come from these twelve shared colours, so the same colour recurs many times
    // in a picture.
    std::vector<Pixel> palette(12);
    for (Pixel& color : palette) color = RandomPixel(random);
    for (int column = 0; column < width; ++column) {
        for (int row = 0; row < height; ++row) {
            image.PixelAt(column, row) = random() % 2 ? palette[random() % palette.size()] : RandomPixel(random);
        }
    }
}

// Depth 16 has no row codec in this dispatch and answers false, which is why PlainRows packs
// 16-bit words itself.
bool EncodeWithRowCodec(const BmpImage& image, std::uint8_t* buffer, int size, int row) {
    switch (image.BitDepth()) {
        case 1: return image.EncodeRow1(buffer, size, row);
        case 4: return image.EncodeRow4(buffer, size, row);
        case 8: return image.EncodeRow8(buffer, size, row);
        case 24: return image.EncodeRow24(buffer, size, row);
        case 32: return image.EncodeRow32(buffer, size, row);
        default: return false;
    }
}

bool DecodeWithRowCodec(BmpImage& image, const std::uint8_t* buffer, int size, int row) {
    switch (image.BitDepth()) {
        case 1: return image.DecodeRow1(buffer, size, row);
        case 4: return image.DecodeRow4(buffer, size, row);
        case 8: return image.DecodeRow8(buffer, size, row);
        case 24: return image.DecodeRow24(buffer, size, row);
        case 32: return image.DecodeRow32(buffer, size, row);
        default: return false;
    }
}

// The pixel rows as the plain writer produces them: one zeroed buffer, each row encoded into it.
Bytes PlainRows(BmpImage& image) {
    const int depth = image.BitDepth();
    const std::size_t rowSize = StoredRowSize(image.Width(), depth);
    Bytes rows;
    // The buffer is zeroed once and reused for every row, so the padding bytes that nothing writes
    // stay zero in every row.
    Bytes buffer(rowSize, 0);
    // Rows are emitted from the last row to the first, the bottom-up order in which the file
    // stores them.
    for (int row = image.Height() - 1; row >= 0; --row) {
        if (depth == 16) {
            for (int column = 0; column < image.Width(); ++column) {
                const Pixel pixel = image.GetPixel(column, row);
                // This packs 5-6-5 with red in the top bits: white gives 31 * 2048 + 63 * 32 + 31
                // = 65535, and the word is stored low byte first.
                const auto word =
                    static_cast<std::uint16_t>((pixel.red / 8) * 2048 + (pixel.green / 4) * 32 + pixel.blue / 8);
                buffer[2 * static_cast<std::size_t>(column)] = static_cast<std::uint8_t>(word);
                buffer[2 * static_cast<std::size_t>(column) + 1] = static_cast<std::uint8_t>(word >> 8);
            }
        } else {
            EXPECT_TRUE(EncodeWithRowCodec(image, buffer.data(), static_cast<int>(rowSize), row));
        }
        rows.insert(rows.end(), buffer.begin(), buffer.end());
    }
    return rows;
}

struct Shape {
    int depth, width, height;
};

// These shapes cover odd widths that need row padding, tall pictures of many rows, and the
// smallest sizes, 1x1 and 1x2.
const Shape kShapes[] = {{1, 37, 300}, {4, 13, 257},  {8, 131, 9}, {16, 7, 401},
                         {24, 301, 5}, {32, 3, 1000}, {8, 1, 1},   {1, 1, 2}};

TEST(FastPathEquivalence, SavedRowsEqualThePlainRowCodecs) {
    TempDir folder;
    // A fixed seed makes every run draw the same pictures, so a failure can be repeated.
    std::mt19937 random(1234);
    for (const Shape& shape : kShapes) {
        BmpImage image;
        FillRandom(image, shape.depth, shape.width, shape.height, random);
        const Bytes saved = SaveToBytes(image, folder);
        // The header's pixel-data offset at byte 10 marks where the rows begin, so only the pixel
        // bytes are compared.
        const std::size_t offBits = LittleEndian32At(saved, 10);
        EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(offBits), saved.end()), PlainRows(image))
            << shape.depth << " bits, " << shape.width << "x" << shape.height;
    }
}

// The picture the plain reader makes of `file`: rows decoded one at a time until the data ends.
void PlainLoad(BmpImage& image, const Bytes& file) {
    // The image must already carry the loaded file's depth, size and colour table; only the pixels
    // are decoded here.
    const int depth = image.BitDepth();
    const std::size_t offBits = LittleEndian32At(file, 10);
    const std::size_t rowSize = StoredRowSize(image.Width(), depth);
    image.SetSize(image.Width(), image.Height());
    std::size_t position = offBits;
    if (depth != 16) {
        // Only complete rows are decoded. With 8-byte rows and 12 bytes after the offset, one row
        // is decoded and the partial second row is left as it is.
        for (int row = image.Height() - 1; row >= 0 && position + rowSize <= file.size(); --row, position += rowSize) {
            ASSERT_TRUE(DecodeWithRowCodec(image, file.data() + position, static_cast<int>(rowSize), row));
        }
        return;
    }
    // 16 bits, word by word: after the end every pixel repeats the last complete word.
    bool haveWord = false;
    std::uint16_t word = 0;
    for (int row = image.Height() - 1; row >= 0; --row) {
        for (int column = 0; column < image.Width(); ++column) {
            if (position + 2 <= file.size()) {
                word = static_cast<std::uint16_t>(file[position] | (file[position + 1] << 8));
                haveWord = true;
            }
            position += 2;
            // Pixels before the first complete word are left untouched. After the data ends, each
            // remaining pixel takes the last complete word.
            if (!haveWord) continue;
            Pixel& pixel = image.PixelAt(column, row);
            // Each field is widened by shifting it left with zero low bits, so a full 5-bit red of
            // 31 becomes 248, not 255.
            pixel.red = static_cast<std::uint8_t>((word >> 11) << 3);
            pixel.green = static_cast<std::uint8_t>(((word >> 5) & 0x3F) << 2);
            pixel.blue = static_cast<std::uint8_t>((word & 0x1F) << 3);
        }
        // This skips the row's padding bytes; at width 7 that is 16 - 14 = 2 bytes.
        position += rowSize - 2 * static_cast<std::size_t>(image.Width());
    }
}

TEST(FastPathEquivalence, LoadedPicturesEqualThePlainRowCodecsAtEveryCut) {
    TempDir folder;
    std::mt19937 random(99);
    for (const Shape& shape : kShapes) {
        BmpImage source;
        FillRandom(source, shape.depth, shape.width, shape.height, random);
        const Bytes full = SaveToBytes(source, folder);
        const std::size_t offBits = LittleEndian32At(full, 10);
        // The cuts are the whole file, a file with no pixel bytes, one byte of pixels, and twelve
        // random lengths that all fall short of the full size.
        std::vector<std::size_t> cuts = {full.size(), offBits, offBits + 1};
        for (int extra = 0; extra < 12; ++extra) cuts.push_back(offBits + random() % (full.size() - offBits));
        for (std::size_t cut : cuts) {
            const Bytes file(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            BmpImage loaded;
            ASSERT_TRUE(LoadBytes(loaded, folder, file));
            // The copy starts with the same depth, size and table, so the two pictures differ only
            // in how their pixels were decoded from the same bytes.
            BmpImage expected(loaded);  // same depth, size and table
            PlainLoad(expected, file);
            for (int column = 0; column < shape.width; ++column) {
                for (int row = 0; row < shape.height; ++row) {
                    ASSERT_EQ(loaded.GetPixel(column, row), expected.GetPixel(column, row))
                        << shape.depth << " bits, cut at " << cut << ", pixel " << column << "," << row;
                }
            }
        }
    }
}

}  // namespace CORVANE_TEST_FILE
