// UTF-8 to UTF-16 as the tool converts its path arguments: surrogate pairs above the basic plane,
// and refusal of every malformed sequence rather than a guessed path.

#include "utf8_to_utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One conversion case; nullopt in utf16 means Utf8ToUtf16 must refuse the whole input rather than
// return any code units.
struct ConversionCase {
    // Becomes the test name through the generator below, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::string utf8;
    std::optional<std::u16string> utf16;
};

class Utf8ToUtf16Conversion : public testing::TestWithParam<ConversionCase> {};

// Compares optionals, so a refused case fails if any string comes back, even an empty one, and the
// "empty" case needs an empty string, not nullopt.
TEST_P(Utf8ToUtf16Conversion, GivesTheCodeUnitsOrNone) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// The accepted cases run from one to four bytes a character, two at the top of their range, and a
// four-byte one must come out as two code units; each refused case breaks a single rule: a stray
// continuation, a sequence cut off, a wrong follower, an overlong form, an encoded surrogate, a
// value past Unicode, a five-byte lead.
INSTANTIATE_TEST_SUITE_P(Text, Utf8ToUtf16Conversion,
                         testing::Values(ConversionCase{"empty", "", u""},
                                         ConversionCase{"ascii", "a/b.bmp", u"a/b.bmp"},
                                         ConversionCase{"twoBytes", "caf\xc3\xa9", u"caf\u00e9"},
                                         ConversionCase{"threeBytes", "\xe6\x97\xa5\xef\xbf\xbf", u"\u65e5\uffff"},
                                         ConversionCase{"surrogatePair", "\xf0\x9f\x98\x80", u"\U0001F600"},
                                         ConversionCase{"highestCodePoint", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
                                         ConversionCase{"loneContinuation", "a\x80", std::nullopt},
                                         ConversionCase{"truncatedAtEnd", "a\xe6\x97", std::nullopt},
                                         ConversionCase{"badContinuation", "\xc3\x41", std::nullopt},
                                         ConversionCase{"overlongSlash", "\xc0\xaf", std::nullopt},
                                         ConversionCase{"overlongThreeBytes", "\xe0\x80\xaf", std::nullopt},
                                         ConversionCase{"encodedSurrogate", "\xed\xa0\x80", std::nullopt},
                                         ConversionCase{"beyondUnicode", "\xf4\x90\x80\x80", std::nullopt},
                                         ConversionCase{"fiveByteLead", "\xf8\x88\x80\x80\x80", std::nullopt}),
                         [](const testing::TestParamInfo<ConversionCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

}  // namespace
