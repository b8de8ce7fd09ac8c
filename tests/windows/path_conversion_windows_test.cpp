// The path conversion on Windows: wide paths to the ANSI code page with WideCharToMultiByte. The
// expected bytes are those of code page 1252, the ANSI code page of US and Western European
// Windows and of Wine in an English or C locale; under any other code page the cases are skipped.
// A path with a character the code page lacks converts to the empty string, which names no file.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "path_conversion.h"
#include "test_file_scope.h"

namespace CORVANE_TEST_FILE {

struct AnsiCase {
    const char* name;
    std::wstring wide;
    std::string narrow;
};

class PathConversionAnsi : public testing::TestWithParam<AnsiCase> {};

TEST_P(PathConversionAnsi, WideBecomesCodePage1252) {
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
    const auto converted = corvane::ConvertPath(GetParam().wide.c_str());
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(*converted, GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathConversionAnsi,
    testing::Values(AnsiCase{"ascii", L"C:\\tmp\\a.bmp", "C:\\tmp\\a.bmp"}, AnsiCase{"empty", L"", ""},
                    AnsiCase{"latin", L"caf\u00e9-\u00e4\u00f6\u00fc\u00df.bmp", "caf\xe9-\xe4\xf6\xfc\xdf.bmp"},
                    AnsiCase{"euroSign", L"\u20ac.bmp", "\x80.bmp"},
                    // No byte in the code page: neither a look-alike (L for \u0141) nor the default
                    // character, either of which would name another file.
                    AnsiCase{"cjk", L"\u65e5\u672c\u8a9e.bmp", ""},
                    AnsiCase{"lookAlike", L"\u0141\u00f3d\u017a.bmp", ""},
                    AnsiCase{"unpairedHighSurrogate", L"a\xd800.bmp", ""},
                    AnsiCase{"unpairedLowSurrogate", L"a\xdc00.bmp", ""}),
    [](const testing::TestParamInfo<AnsiCase>& testParam) { return std::string(testParam.param.name); });

TEST(PathConversionAnsi, NullStaysNullAndMakesNoBuffer) { EXPECT_FALSE(corvane::ConvertPath(nullptr).has_value()); }

}  // namespace CORVANE_TEST_FILE
