// bmpflip flips exactly by default: every byte of the file but the order of its pixels is kept, on
// every path (file, batch, in place, standard streams). --resave, and --direction N beyond 0 and 1,
// write what BMPFlip writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <corvane/exact_flip.h>
#include <corvane/flip.h>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// A picture of `rows` rows of `rowBytes` bytes each, every byte told apart by its row and place.
Bytes NumberedRows(int rows, int rowBytes) {
    Bytes pixels;
    for (int row = 0; row < rows; ++row) {
        // Byte row * 16 + at + 1 is never zero and, with at most 12 bytes a row here, never
        // repeats across rows: row 2, place 11 gives 44.
        for (int at = 0; at < rowBytes; ++at) pixels.push_back(static_cast<std::uint8_t>(row * 16 + at + 1));
    }
    return pixels;
}

Bytes Joined(Bytes head, const Bytes& tail) {
    // `head` is taken by value and extended, so the caller's vector is left unchanged.
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// 5 x 3 pixels at 4 bits with a table of 16 entries; a re-save writes its own table.
Bytes SixteenColours() {
    BmpFields fields;
    fields.width = 5;
    fields.height = 3;
    fields.bitCount = 4;
    fields.clrUsed = 16;
    // 54 header bytes, then the 16 table entries of 4 bytes, 64 in all, before the pixels.
    fields.offBits = 54 + 64;
    Bytes table;
    for (int entry = 0; entry < 16; ++entry) {
        // entry * 15 + channel makes every table byte distinct, the largest being 15 * 15 + 3 =
        // 228.
        for (int channel = 0; channel < 4; ++channel) table.push_back(static_cast<std::uint8_t>(entry * 15 + channel));
    }
    // 5 pixels at 4 bits need 20 bits, 3 bytes, padded to 4 a row: so 3 rows of 4 bytes.
    return BuildBmp(fields, Joined(table, NumberedRows(3, 4)));
}

// 3 x 2 pixels at 32 bits in a 56-byte header with four masks, alpha among them.
Bytes BitFieldsWithAlpha() {
    BmpFields fields;
    fields.infoSize = 56;
    fields.width = 3;
    fields.height = 2;
    fields.bitCount = 32;
    fields.compression = 3;
    // The 16 mask bytes fill the 56-byte header past its first 40, so the pixels start at 14 + 56
    // = 70.
    fields.offBits = 14 + 56;
    Bytes masks;
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
        AppendLittleEndian32(masks, mask);
    }
    // 3 pixels of 4 bytes make 12 bytes a row, already a multiple of 4.
    return BuildBmp(fields, Joined(masks, NumberedRows(2, 12)));
}

// 2 x 3 pixels at 24 bits, rows stored top-down.
Bytes TopDown() {
    BmpFields fields;
    fields.width = 2;
    // A negative height marks top-down rows; 2 pixels at 24 bits are 6 bytes, padded to 8.
    fields.height = -3;
    return BuildBmp(fields, NumberedRows(3, 8));
}

// An OS/2 1.x file: a 12-byte header, then a table of 2 three-byte entries, 8 x 2 pixels at 1 bit.
Bytes Os2Core() {
    Bytes file = {'B', 'M'};
    // File size: 14 + 12 header bytes, 6 table bytes and 2 rows of 4 bytes make 40.
    AppendLittleEndian32(file, 14 + 12 + 6 + 8);
    AppendLittleEndian32(file, 0);
    // The pixels start right after the table, at 32.
    AppendLittleEndian32(file, 14 + 12 + 6);
    AppendLittleEndian32(file, 12);
    for (const std::uint16_t field : {8, 2, 1, 1}) AppendLittleEndian16(file, field);
    // 8 pixels at 1 bit fill one byte, padded to 4 a row.
    return Joined(Joined(file, Bytes{0, 0, 0, 255, 255, 255}), NumberedRows(2, 4));
}

struct LayoutCase {
    std::string name;
    Bytes file;
    std::size_t pixelOffset;
    std::size_t rowBytes;
    std::size_t rows;
};

std::vector<LayoutCase> Layouts() {
    return {{"16 colours at 4 bits", SixteenColours(), 54 + 64, 4, 3},
            {"bit fields with alpha", BitFieldsWithAlpha(), 14 + 56, 12, 2},
            {"top-down", TopDown(), 54, 8, 3},
            {"OS/2 1.x", Os2Core(), 14 + 12 + 6, 4, 2}};
}

// `flipped` is `original` with its stored rows in the opposite order, every other byte as it was.
void ExpectRowsReversed(const LayoutCase& c, const Bytes& flipped) {
    ASSERT_EQ(flipped.size(), c.file.size()) << c.name;
    EXPECT_TRUE(std::equal(c.file.begin(), c.file.begin() + c.pixelOffset, flipped.begin())) << c.name;
    for (std::size_t row = 0; row < c.rows; ++row) {
        // Flipped row `row` holds the original's row rows - 1 - row: with 3 rows, rows 0, 1, 2
        // come from 2, 1, 0.
        const auto from = c.file.begin() + c.pixelOffset + (c.rows - 1 - row) * c.rowBytes;
        EXPECT_TRUE(std::equal(from, from + c.rowBytes, flipped.begin() + c.pixelOffset + row * c.rowBytes))
            << c.name << ", row " << row;
    }
}

TEST(BmpflipExact, TheDefaultFlipKeepsTheFilesTableHeadersAndMasks) {
    TempDir folder;
    for (const LayoutCase& c : Layouts()) {
        WriteFileBytes(folder.File("in.bmp"), c.file);
        // No direction is given, and the default flip is expected to reverse the stored rows.
        const ToolRun run = RunTool(folder, Quote(folder.File("in.bmp")) + " " + Quote(folder.File("out.bmp")));
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardError, "") << c.name;
        ExpectRowsReversed(c, ReadFileBytes(folder.File("out.bmp")));
    }
}

// Left to right, whole 32-bit pixels move: each pixel's alpha byte stays with its colours.
TEST(BmpflipExact, AlphaMovesWithTheColoursLeftToRight) {
    TempDir folder;
    const Bytes original = BitFieldsWithAlpha();
    WriteFileBytes(folder.File("in.bmp"), original);
    const ToolRun run =
        RunTool(folder, "--horizontal " + Quote(folder.File("in.bmp")) + " " + Quote(folder.File("out.bmp")));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const Bytes flipped = ReadFileBytes(folder.File("out.bmp"));
    ASSERT_EQ(flipped.size(), original.size());
    const std::size_t pixels = 14 + 56;
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + pixels, flipped.begin()));
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            // Column c of a flipped row takes original column 2 - c: in a row of 3, column 0
            // receives pixel 2's four bytes, alpha included.
            const auto from = original.begin() + pixels + row * 12 + (2 - column) * 4;
            EXPECT_TRUE(std::equal(from, from + 4, flipped.begin() + pixels + row * 12 + column * 4))
                << "row " << row << ", column " << column;
        }
    }
}

std::string LibraryFlip(const TempDir& folder, const std::string& input, corvane::FlipDirection direction,
                        bool exactly) {
    // Exact and re-saved references get different names, so neither overwrites the other.
    const std::string output = folder.File(exactly ? "exact-reference.bmp" : "resaved-reference.bmp");
    const corvane::FlipResult result = exactly ? corvane::FlipFileExactly(input.c_str(), output.c_str(), direction)
                                               : corvane::FlipFile(input.c_str(), output.c_str(), direction);
    EXPECT_TRUE(result) << input << ": " << result.reason;
    return output;
}

// --resave gives the very bytes FlipFile gives; so does any --direction beyond 0 and 1, unmirrored.
TEST(BmpflipExact, ResaveAndOtherDirectionsWriteWhatFlipFileWrites) {
    TempDir folder;
    WriteFileBytes(folder.File("sixteen.bmp"), SixteenColours());
    struct Case {
        std::string options;
        std::string input;
        corvane::FlipDirection direction;
    };
    const Case cases[] = {
        {"--resave", folder.File("sixteen.bmp"), corvane::FlipDirection::TopToBottom},
        {"--resave --horizontal", SuiteFile("good/pal8v5.bmp"), corvane::FlipDirection::LeftToRight},
        {"--resave", SuiteFile("good/rgb16-565.bmp"), corvane::FlipDirection::TopToBottom},
        {"--direction 2", folder.File("sixteen.bmp"), corvane::FlipDirection::Unmirrored},
        {"--direction -1", SuiteFile("good/pal8v5.bmp"), corvane::FlipDirection::Unmirrored},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, c.options + " " + Quote(c.input) + " " + Quote(folder.File("out.bmp")));
        EXPECT_EQ(run.exitCode, 0) << c.options << ": " << run.standardError;
        // The reference is written fresh for each case, from that case's input and direction.
        EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")),
                  ReadFileBytes(LibraryFlip(folder, c.input, c.direction, false)))
            << c.options << " " << c.input;
    }
    // The default keeps the 16-entry table a re-save replaces.
    ASSERT_EQ(RunTool(folder, Quote(folder.File("sixteen.bmp")) + " " + Quote(folder.File("out.bmp"))).exitCode, 0);
    EXPECT_NE(
        ReadFileBytes(folder.File("out.bmp")),
        ReadFileBytes(LibraryFlip(folder, folder.File("sixteen.bmp"), corvane::FlipDirection::TopToBottom, false)));
}

// Every way of naming INPUT and OUTPUT gives the exact flip's bytes, run-length rows included.
TEST(BmpflipExact, EveryPathGivesTheExactFlip) {
    TempDir folder;
    TempDir temporary;
    for (const std::string& source : {std::string("sixteen.bmp"), SuiteFile("good/pal8rle.bmp")}) {
        // The built picture is written into the folder; a suite file is read where it lies.
        const std::string input = source == "sixteen.bmp" ? folder.File("sixteen.bmp") : source;
        if (source == "sixteen.bmp") WriteFileBytes(input, SixteenColours());
        // The library's exact left-to-right flip is the reference for every path, all run with
        // --horizontal.
        const Bytes reference = ReadFileBytes(LibraryFlip(folder, input, corvane::FlipDirection::LeftToRight, true));
        const std::string in = Quote(input);
        const std::string out = Quote(folder.File("out.bmp"));
        const std::string copy = folder.File("copy.bmp");
        const std::string dir = folder.File("dir");
        std::filesystem::create_directories(dir);
        struct Case {
            std::string name;
            std::string prefix;
            std::string arguments;
            std::string result;  // the file that holds the mirror; "" for standard output
        };
        const Case cases[] = {
            {"file to file", "", in + " " + out, folder.File("out.bmp")},
            {"standard input to file", "", "- " + out + " <" + in, folder.File("out.bmp")},
            {"pipe to standard output", "cat " + in + " | ", "- -", ""},
            {"file to standard output", "", in + " -", ""},
            {"in place", "cp " + in + " " + Quote(copy) + " && ", "-j 2 --in-place " + Quote(copy), copy},
            {"into a folder", "", "--output-dir " + Quote(dir) + " " + in,
             dir + "/" + std::filesystem::path(input).filename().string()},
        };
        for (const Case& c : cases) {
            // Removed first, so a case that writes out.bmp cannot pass on an earlier case's file.
            std::filesystem::remove(folder.File("out.bmp"));
            // TMPDIR points at a folder of its own, so the check below sees any temporary file a
            // path leaves behind.
            const ToolRun run = RunTool(folder, "--horizontal " + c.arguments,
                                        "export TMPDIR=" + Quote(temporary.Path()) + "; " + c.prefix);
            EXPECT_EQ(run.exitCode, 0) << source << ", " << c.name << ": " << run.standardError;
            const Bytes written = c.result.empty() ? Bytes(run.standardOutput.begin(), run.standardOutput.end())
                                                   : ReadFileBytes(c.result);
            EXPECT_EQ(written, reference) << source << ", " << c.name;
            // An empty listing shows that no temporary file is left after the run.
            EXPECT_EQ(temporary.ListEntries(), "") << c.name;
        }
        // Removed so the second source starts with an empty output folder.
        std::filesystem::remove_all(dir);
    }
}

// --info names each layout's own fields, and which flips take the file.
TEST(BmpflipExact, InfoDescribesEachLayout) {
    TempDir folder;
    WriteFileBytes(folder.File("sixteen.bmp"), SixteenColours());
    WriteFileBytes(folder.File("alpha.bmp"), BitFieldsWithAlpha());
    WriteFileBytes(folder.File("os2.bmp"), Os2Core());
    BmpFields jpeg;
    jpeg.infoSize = 124;
    jpeg.bitCount = 0;
    jpeg.compression = 4;
    jpeg.offBits = 14 + 124;
    // A 124-byte header with compression 4 and bit count 0, followed by 124 - 40 + 16 = 100 zero
    // bytes.
    WriteFileBytes(folder.File("jpeg.bmp"), BuildBmp(jpeg, Bytes(124 - 40 + 16, 0)));
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {folder.File("sixteen.bmp"),
         {"header: 40 bytes, Windows 3.x\n", "bits per pixel: 4\n",
          "colour table: 16 entries of 4 bytes at offset 54\n", "row bytes: 4\n",
          "pixel array: 12 bytes at offset 118\n", "flip: yes\n", "--resave: yes\n"}},
        {folder.File("alpha.bmp"),
         {"header: 56 bytes, Windows 3.x with RGBA masks\n", "compression: bit fields (3)\n",
          "masks: red 0x00FF0000, green 0x0000FF00, blue 0x000000FF, alpha 0xFF000000\n", "flip: yes\n"}},
        {folder.File("os2.bmp"),
         {"header: 12 bytes, OS/2 1.x\n", "width: 8\n", "height: 2 (rows stored bottom-up)\n",
          "colour table: 2 entries of 3 bytes at offset 26\n", "flip: yes\n",
          // 40 bytes in all: shorter than the headers the re-saving flip reads.
          "--resave: no: headers cut short\n"}},
        {SuiteFile("good/pal8topdown.bmp"),
         {"height: -64 (rows stored top-down)\n", "flip: yes\n", "--resave: no: top-down rows (height -64)\n"}},
        {SuiteFile("good/pal4rle.bmp"),
         {"compression: RLE4 (2)\n", "flip: yes\n", "--resave: no: run-length compression (RLE4)\n"}},
        {folder.File("jpeg.bmp"),
         {"compression: JPEG picture (4)\n", "flip: no: ", "--resave: no: embedded JPEG picture (compression 4)\n"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(folder, "--info " + Quote(c.file));
        EXPECT_EQ(run.exitCode, 0) << c.file << ": " << run.standardError;
        for (const std::string& line : c.lines) {
            // Each expected line need only appear somewhere in the output; "flip: no: " checks the
            // refusal but not its reason.
            EXPECT_NE(run.standardOutput.find(line), std::string::npos)
                << c.file << " lacks " << line << run.standardOutput;
        }
    }
}

}  // namespace CORVANE_TEST_FILE
