// A picture whose flipped file would not fit BMP's 32-bit size fields (4 GiB) is refused before its
// pixels are read, as the input's fault in the flip of a file (with the reason) and as a save that
// cannot be made in BMPFlip (333), and nothing is written.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <corvane/flip.h>

#include "CorvaneBMPFlip.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "flip_helpers.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::FlipDirection;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

// 33000 x 33000 at 32 bits: rows of 132,000 bytes, pixels of 4,356,000,000 bytes, beyond 4 GiB.
BmpFields HugeFields() {
    BmpFields fields;
    fields.width = 33000;
    fields.height = 33000;
    fields.bitCount = 32;
    return fields;
}
constexpr std::uint64_t kHugeFileBytes = 54 + 4ull * 33000 * 33000;

// Runs `flip` in a child whose address space cannot hold the picture's grid (where the build allows
// such a limit), so that a flip that reached for the grid would fail differently.
std::optional<int> InSmallAddressSpace(const std::function<int()>& flip) {
    return RunInChild(ChildSetup{}, [&] {
        if constexpr (kAddressSpaceCanBeLimited) {
            const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
            if (setrlimit(RLIMIT_AS, &limit) != 0) return kChildSetupFailed;
        }
        return flip();
    });
}

struct OversizedCase {
    const char* name;
    bool complete;  // the file holds all its (sparse) rows: the stored way takes it
};

void PrintTo(const OversizedCase& c, std::ostream* out) { *out << c.name; }

class OversizedOutput : public testing::TestWithParam<OversizedCase> {};

TEST_P(OversizedOutput, TheFlipRefusesTheInputAndWritesNothing) {
    TempDir folder;
    const std::string input = folder.File("huge.bmp");
    WriteFileBytes(input, HeaderBytes(HugeFields()));
    if (GetParam().complete) {
        ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(kHugeFileBytes)), 0);
    }
    const std::string output = folder.File("out.bmp");

    const auto outcome = InSmallAddressSpace([&] {
        return static_cast<int>(corvane::FlipFile(input.c_str(), output.c_str(), FlipDirection::TopToBottom).outcome);
    });
    EXPECT_EQ(outcome, static_cast<int>(corvane::FlipOutcome::InputRefused));
    const corvane::FlipResult result = corvane::FlipFile(input.c_str(), output.c_str(), FlipDirection::LeftToRight);
    EXPECT_EQ(result.refusal, corvane::LayoutRefusal::MirrorTooLarge);
    EXPECT_EQ(result.reason, "the mirror would take 4356000054 bytes, and a BMP file holds at most 4 GiB");
    EXPECT_EQ(InSmallAddressSpace([&] { return FlipPaths(input, output, FlipHorizontal); }), FlipSaveFailed);
    EXPECT_EQ(folder.ListEntries(), "huge.bmp");
}

INSTANTIATE_TEST_SUITE_P(Inputs, OversizedOutput,
                         testing::Values(OversizedCase{"headersOnly", false}, OversizedCase{"sparseComplete", true}),
                         [](const testing::TestParamInfo<OversizedCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

}  // namespace CORVANE_TEST_FILE
