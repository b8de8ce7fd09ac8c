/*
 * Checks corvane::ConvertPath, which turns a BMPFlipChar path into an optional narrow string, and
 * NarrowPathOrNull. On POSIX each UTF-16 case must become its UTF-8 bytes, with a surrogate pair
 * becoming one four-byte sequence. A lone surrogate anywhere yields a present but empty string,
 * not an absent one. Only a null path gives no value, and NarrowPathOrNull turns that into a null
 * pointer.
 */
#include "path_conversion.h"

#include <gtest/gtest.h>

#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

#if !defined(_WIN32)
// POSIX: UTF-8. Windows converts to the ANSI code page instead (path_conversion_windows_test.cpp).
struct ConversionCase {
    const char* name;
    std::u16string wide;
    // Expected bytes: empty both for the empty path and for input with an unpaired surrogate.
    std::string narrow;
};

class PathConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(PathConversion, Utf16BecomesUtf8) {
    // The cast takes BMPFlipChar to hold UTF-16 units laid out like char16_t.
    const auto converted = corvane::ConvertPath(reinterpret_cast<const BMPFlipChar*>(GetParam().wide.c_str()));
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(*converted, GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathConversion,
    testing::Values(ConversionCase{"ascii", u"/tmp/a.bmp", "/tmp/a.bmp"}, ConversionCase{"empty", u"", ""},
                    ConversionCase{"latin", u"caf\u00e9.bmp", "caf\xc3\xa9.bmp"},
                    // Three UTF-8 bytes per character: twice the character count would truncate.
                    ConversionCase{"cjk", u"\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e",
                                   "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
                    ConversionCase{"surrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                    ConversionCase{"unpairedHigh", std::u16string{u'a', char16_t(0xD83D), u'b'}, ""},
                    ConversionCase{"unpairedLow", std::u16string{char16_t(0xDE00)}, ""},
                    ConversionCase{"highAtEnd", std::u16string{u'a', char16_t(0xD83D)}, ""}),
    [](const testing::TestParamInfo<ConversionCase>& testParam) { return std::string(testParam.param.name); });

#endif  // !defined(_WIN32)

TEST(PathConversion, NullStaysNull) {
    EXPECT_FALSE(corvane::ConvertPath(nullptr).has_value());
    EXPECT_EQ(corvane::NarrowPathOrNull(std::nullopt), nullptr);
}

}  // namespace CORVANE_TEST_FILE
