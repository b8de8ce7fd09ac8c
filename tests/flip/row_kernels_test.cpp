// The row kernels against plain loops over one pixel at a time, for lengths around every vector
// width and sources at every offset from an aligned address, so that the vector steps, the steps of
// 64-bit words and the single pixels after them all meet, in both directions.
#include "row_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

using Bytes = std::vector<std::uint8_t>;

// Every count from zero to this many pixels is run, so each length around a vector width or a
// 64-bit word is met, an empty row included.
constexpr std::size_t kMostPixels = 150;
// Sources start 0 to 7 bytes past the start of their buffer; targets, separately, 0 to 2 bytes
// past their guard.
constexpr std::size_t kOffsets = 8;
constexpr std::size_t kGuard = 40;  // bytes around the target that must stay untouched
constexpr std::uint8_t kGuardByte = 0xA5;

// Reads a little-endian 16-bit word byte by byte, so the reference gives the same answer on either
// host byte order.
std::uint16_t Word(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
void PutWord(std::uint8_t* bytes, unsigned word) {
    bytes[0] = static_cast<std::uint8_t>(word);
    bytes[1] = static_cast<std::uint8_t>(word >> 8);
}

// Reverses the order of the pixels inside one byte while each pixel keeps its own bits: at 4 bits
// 0xAB becomes 0xBA, at 1 bit 0x01 becomes 0x80.
std::uint8_t ReversedPixelsOf(std::uint8_t byte, int bitsPerPixel) {
    std::uint8_t reversed = 0;
    // Each pass takes the next pixel from the low end and shifts those already taken up, so the
    // lowest pixel ends highest.
    for (int shift = 0; shift < 8; shift += bitsPerPixel)
        reversed = static_cast<std::uint8_t>(reversed << bitsPerPixel | ((byte >> shift) & ((1 << bitsPerPixel) - 1)));
    return reversed;
}

// A kernel and its plain loop, over `count` pixels of `source`, with `alphas` beside it.
using Kernel = std::function<void(const std::uint8_t* source, const std::uint8_t* alphas, std::size_t count,
                                  std::uint8_t* target)>;

// bytesPerPixel turns the pixel count into bytes for the buffers; the packed cases use 1, so their
// count is one of bytes, not of pixels.
struct KernelCase {
    std::string name;
    std::size_t bytesPerPixel;
    Kernel kernel;
    Kernel reference;
};

// An index map with its table of pairs, built from memory bytes so that it holds on either byte
// order of the host: every index changed, or only a few, listed for the vector steps.
struct IndexTables {
    std::uint8_t bytes[256];
    std::vector<std::uint16_t> pairs = std::vector<std::uint16_t>(65536);
    std::vector<std::uint8_t> from, to;

    explicit IndexTables(bool fewChanged) {
        // With every index changed, i maps to (7i+3) % 200, which never equals i: below 200, 6i ≡
        // 197 (mod 200) has no even solution, and an index of 200 or more maps below itself.
        for (int index = 0; index < 256; ++index) {
            bytes[index] = static_cast<std::uint8_t>(fewChanged ? index : (index * 7 + 3) % 200);
        }
        if (fewChanged) {
            // Each listed index maps straight to its value, once: 255 goes to 77, not on to 3, and
            // 77 and 128 both go to 3.
            from = {0, 3, 77, 128, 200, 255};
            to = {1, 0, 3, 3, 201, 77};
            for (std::size_t change = 0; change < from.size(); ++change) bytes[from[change]] = to[change];
        }
        // Each pair maps the two bytes of a word as they lie in memory, through memcpy: the pair
        // whose bytes are {0, 3} becomes {1, 0} in the few-changed table, whatever the host order.
        for (unsigned pair = 0; pair < 65536; ++pair) {
            std::uint8_t two[2];
            const auto word = static_cast<std::uint16_t>(pair);
            std::memcpy(two, &word, 2);
            two[0] = bytes[two[0]];
            two[1] = bytes[two[1]];
            std::memcpy(&pairs[pair], two, 2);
        }
    }

    corvane::ByteMap Map() const {
        // With no list, no pointers are handed over and the count is one past
        // ByteMap::kMostChanged instead of a list length.
        if (from.empty())
            return corvane::ByteMap{bytes, pairs.data(), nullptr, nullptr, corvane::ByteMap::kMostChanged + 1};
        return corvane::ByteMap{bytes, pairs.data(), from.data(), to.data(), from.size()};
    }
};

// Both tables are function-local statics, built once on the first call and shared by every case
// and pass; each fills 65536 pairs.
const IndexTables& Tables(bool fewChanged) {
    static const IndexTables every(false);
    static const IndexTables few(true);
    return fewChanged ? few : every;
}

std::vector<KernelCase> Cases() {
    std::vector<KernelCase> cases;
    const auto reversed = [](std::size_t size) {
        // Target pixel i is source pixel count-1-i, copied whole, `size` bytes at a time.
        return [size](const std::uint8_t* source, const std::uint8_t*, std::size_t count, std::uint8_t* target) {
            for (std::size_t pixel = 0; pixel < count; ++pixel)
                std::memcpy(target + size * pixel, source + size * (count - 1 - pixel), size);
        };
    };
    cases.push_back({"bytes", 1, [](auto s, auto, auto n, auto t) { corvane::ReverseBytes(s, n, t); }, reversed(1)});
    cases.push_back({"words", 2, [](auto s, auto, auto n, auto t) { corvane::ReverseWords(s, n, t); }, reversed(2)});
    cases.push_back(
        {"triples", 3, [](auto s, auto, auto n, auto t) { corvane::ReverseTriples(s, n, t); }, reversed(3)});
    for (int bits : {1, 4}) {
        cases.push_back({"packed" + std::to_string(bits), 1,
                         [bits](auto s, auto, auto n, auto t) { corvane::ReversePackedPixels(s, n, bits, t); },
                         [bits](const std::uint8_t* s, const std::uint8_t*, std::size_t n, std::uint8_t* t) {
                             // The reference reverses the bytes and then the pixels within each
                             // byte, so the row's first pixel ends last.
                             for (std::size_t byte = 0; byte < n; ++byte)
                                 t[byte] = ReversedPixelsOf(s[n - 1 - byte], bits);
                         }});
    }
    for (bool mirrored : {false, true}) {
        const std::string order = mirrored ? "Mirrored" : "Straight";
        const auto at = [mirrored](std::size_t pixel, std::size_t count) {
            return mirrored ? count - 1 - pixel : pixel;
        };
        cases.push_back({"quads" + order, 4,
                         [mirrored](auto s, auto a, auto n, auto t) { corvane::CombineQuads(s, a, n, mirrored, t); },
                         [at](const std::uint8_t* s, const std::uint8_t* a, std::size_t n, std::uint8_t* t) {
                             for (std::size_t pixel = 0; pixel < n; ++pixel) {
                                 // The colour bytes follow the straight or mirrored order, but the
                                 // alpha byte comes from the target's own position in `alphas`, so
                                 // alphas never move.
                                 std::memcpy(t + 4 * pixel, s + 4 * at(pixel, n), 3);
                                 t[4 * pixel + 3] = a[4 * pixel + 3];
                             }
                         }});
        // The 5-5-5 reference works on the colour fields: 5-bit green put in the top of a byte, cut to 6.
        cases.push_back({"widen555" + order, 2,
                         [mirrored](auto s, auto, auto n, auto t) { corvane::Widen555To565(s, n, mirrored, t); },
                         [at](const std::uint8_t* s, const std::uint8_t*, std::size_t n, std::uint8_t* t) {
                             for (std::size_t pixel = 0; pixel < n; ++pixel) {
                                 const unsigned word = Word(s + 2 * at(pixel, n));
                                 const unsigned red = word >> 10 & 31, green = word >> 5 & 31, blue = word & 31;
                                 // Green is widened to 8 bits and cut back to 6, which leaves its
                                 // low bit 0; bit 15 is never read, so 0x7FFF and 0xFFFF both give
                                 // 31<<11 | 62<<5 | 31 = 0xFFDF.
                                 const unsigned green8 = green << 3;
                                 PutWord(t + 2 * pixel, red << 11 | (green8 >> 2) << 5 | blue);
                             }
                         }});
        for (bool few : {false, true}) {
            cases.push_back({(few ? "mapFewBytes" : "mapBytes") + order, 1,
                             [mirrored, few](auto s, auto, auto n, auto t) {
                                 corvane::MapBytes(s, n, mirrored, Tables(few).Map(), t);
                             },
                             [at, few](const std::uint8_t* s, const std::uint8_t*, std::size_t n, std::uint8_t* t) {
                                 // Each target byte is the table's byte for the source byte at the
                                 // straight or mirrored position; the pairs and lists the kernel
                                 // also gets are not used here.
                                 for (std::size_t pixel = 0; pixel < n; ++pixel)
                                     t[pixel] = Tables(few).bytes[s[at(pixel, n)]];
                             }});
        }
    }
    return cases;
}

class RowKernels : public testing::TestWithParam<KernelCase> {};

// Run with the vector steps the processor has, and with the portable steps alone.
void ExpectSameAsThePlainLoop(const KernelCase& c) {
    // A fixed seed draws the same bytes on every run, so a failing count and offset repeat.
    std::mt19937 random(42);
    const std::size_t most = kMostPixels * c.bytesPerPixel;
    // Source and alphas are 8 bytes longer than the largest row, so `count` pixels read from any
    // offset stay inside them.
    Bytes source(most + kOffsets), alphas(most + kOffsets);
    for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
    for (auto& byte : alphas) byte = static_cast<std::uint8_t>(random());
    for (std::size_t count = 0; count <= kMostPixels; ++count) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            const std::size_t length = count * c.bytesPerPixel;
            // Both targets leave kGuard guard bytes before the row and at least 38 after it;
            // comparing the whole buffers shows any byte written outside the row as well as a
            // wrong pixel.
            Bytes expected(length + 2 * kGuard, kGuardByte), actual(length + 2 * kGuard, kGuardByte);
            c.reference(source.data() + offset, alphas.data() + offset, count, expected.data() + kGuard + offset % 3);
            c.kernel(source.data() + offset, alphas.data() + offset, count, actual.data() + kGuard + offset % 3);
            // The assertion returns only from this helper, so the first mismatch ends that pass.
            ASSERT_EQ(actual, expected) << c.name << ", " << count << " pixels, offset " << offset;
        }
    }
}

TEST_P(RowKernels, MatchThePlainLoopAtEveryLengthAndOffset) {
    ExpectSameAsThePlainLoop(GetParam());
    // The portable pass runs with vector steps switched off; because a failing assertion returns
    // only from the helper, the next line still switches them back on for later tests.
    corvane::AllowVectorKernels(false);
    ExpectSameAsThePlainLoop(GetParam());
    corvane::AllowVectorKernels(true);
}

// Each case's name becomes its test name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryKernel, RowKernels, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<KernelCase>& kernel) { return kernel.param.name; });

// Every 5-5-5 word, against the colour arithmetic above: the top bit is dropped, not carried.
TEST(Widen555To565, WidensEveryWord) {
    Bytes words(2 * 65536), widened(2 * 65536);
    for (unsigned word = 0; word < 65536; ++word) PutWord(words.data() + 2 * word, word);
    // All 65536 words in one straight call, so every value of each colour field and of the unused
    // top bit is met.
    corvane::Widen555To565(words.data(), 65536, false, widened.data());
    for (unsigned word = 0; word < 65536; ++word) {
        const unsigned green = word >> 5 & 31;
        // The same formula as the reference above, rebuilt inline; the single-word Word565Of555
        // must give it too.
        const unsigned expected = (word >> 10 & 31) << 11 | ((green << 3) >> 2) << 5 | (word & 31);
        ASSERT_EQ(Word(widened.data() + 2 * word), expected) << "word " << word;
        ASSERT_EQ(corvane::Word565Of555(static_cast<std::uint16_t>(word)), expected) << "word " << word;
    }
}

}  // namespace CORVANE_TEST_FILE
