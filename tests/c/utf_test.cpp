// UTF-8 and UTF-16 in both directions: surrogate pairs above the basic plane, and refusal of every
// malformed sequence (in either form) rather than a guessed character.

#include "utf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

// Text in both forms converts each way; text malformed in one form has no other form (none).
struct UtfCase {
    const char* name;
    std::optional<std::string> utf8;
    std::optional<std::u16string> utf16;
};

class UtfConversion : public testing::TestWithParam<UtfCase> {};

TEST_P(UtfConversion, GivesTheOtherFormOrNone) {
    if (GetParam().utf8) {
        EXPECT_EQ(Utf8ToUtf16(*GetParam().utf8), GetParam().utf16);
    }
    if (GetParam().utf16) {
        EXPECT_EQ(Utf16ToUtf8(*GetParam().utf16), GetParam().utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Text, UtfConversion,
    testing::Values(UtfCase{"empty", "", u""}, UtfCase{"ascii", "a/b.bmp", u"a/b.bmp"},
                    UtfCase{"twoBytes", "caf\xc3\xa9", u"caf\u00e9"},
                    UtfCase{"threeBytes", "\xe6\x97\xa5\xef\xbf\xbf", u"\u65e5\uffff"},
                    UtfCase{"surrogatePair", "\xf0\x9f\x98\x80", u"\U0001F600"},
                    UtfCase{"highestCodePoint", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
                    UtfCase{"loneContinuation", "a\x80", std::nullopt},
                    UtfCase{"truncatedAtEnd", "a\xe6\x97", std::nullopt},
                    UtfCase{"badContinuation", "\xc3\x41", std::nullopt},
                    UtfCase{"overlongSlash", "\xc0\xaf", std::nullopt},
                    UtfCase{"overlongThreeBytes", "\xe0\x80\xaf", std::nullopt},
                    UtfCase{"encodedSurrogate", "\xed\xa0\x80", std::nullopt},
                    UtfCase{"beyondUnicode", "\xf4\x90\x80\x80", std::nullopt},
                    UtfCase{"fiveByteLead", "\xf8\x88\x80\x80\x80", std::nullopt},
                    UtfCase{"unpairedHigh", std::nullopt, std::u16string{u'a', char16_t(0xD83D), u'b'}},
                    UtfCase{"highAtEnd", std::nullopt, std::u16string{u'a', char16_t(0xD83D)}},
                    UtfCase{"unpairedLow", std::nullopt, std::u16string{char16_t(0xDE00)}},
                    UtfCase{"pairReversed", std::nullopt, std::u16string{char16_t(0xDE00), char16_t(0xD83D)}}),
    [](const testing::TestParamInfo<UtfCase>& testParam) { return std::string(testParam.param.name); });

// Text for showing: valid text as UTF-8, an unpaired surrogate as the three bytes of its value,
// which no longer convert back to any name.
struct ShowingCase {
    const char* name;
    std::u16string utf16;
    std::string shown;
};

class UtfForShowing : public testing::TestWithParam<ShowingCase> {};

TEST_P(UtfForShowing, KeepsEveryUnitAndConvertsBackOnlyWhenValid) {
    const std::string shown = Utf16ToUtf8ForShowing(GetParam().utf16);
    EXPECT_EQ(shown, GetParam().shown);
    const bool valid = HasOnlyPairedSurrogates(GetParam().utf16);
    EXPECT_EQ(Utf8ToUtf16(shown), valid ? std::optional<std::u16string>(GetParam().utf16) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Text, UtfForShowing,
    testing::Values(ShowingCase{"valid", u"\u00fc \u65e5\U0001F642.bmp", "\xc3\xbc \xe6\x97\xa5\xf0\x9f\x99\x82.bmp"},
                    ShowingCase{"unpairedHigh", std::u16string{u'a', char16_t(0xD83D), u'b'},
                                "a\xed\xa0\xbd"
                                "b"},
                    ShowingCase{"highAtEnd", std::u16string{u'a', char16_t(0xD83D)}, "a\xed\xa0\xbd"},
                    ShowingCase{"unpairedLow", std::u16string{char16_t(0xDE42)}, "\xed\xb9\x82"},
                    ShowingCase{"pairReversed", std::u16string{char16_t(0xDE42), char16_t(0xD83D)},
                                "\xed\xb9\x82\xed\xa0\xbd"}),
    [](const testing::TestParamInfo<ShowingCase>& testParam) { return std::string(testParam.param.name); });

}  // namespace CORVANE_TEST_FILE
