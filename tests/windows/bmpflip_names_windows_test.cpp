// bmpflip.exe takes its arguments as UTF-16: accented, CJK and emoji names are flipped alone, as
// INPUT OUTPUT and in a batch, as under an ASCII name; a name no file can have (an unpaired
// surrogate, an empty name) fails alone, named in UTF-8 on standard error. The tool is started with
// CreateProcessW, as a Windows shell starts it, so that the command line reaches it unconverted.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

namespace fs = std::filesystem;

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct WindowsRun {
    DWORD exitCode = ~DWORD{0};
    std::string standardError;  // its bytes, line ends as \n
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf8(const std::wstring& text) {
    const std::u8string bytes = fs::path(text).u8string();
    return std::string(bytes.begin(), bytes.end());
}

fs::path ToolPath() {
    std::wstring own(MAX_PATH, L'\0');
    own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    return fs::path(own).parent_path() / L"bmpflip.exe";
}

Handle InheritedFile(const wchar_t* path, DWORD access, DWORD creation) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, creation,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Runs bmpflip.exe in `folder` with `arguments`, each quoted: the names here hold no quotation mark
// and end in no backslash.
WindowsRun RunToolIn(const fs::path& folder, const std::vector<std::wstring>& arguments) {
    const fs::path errorPath = folder / L"stderr.txt";
    const Handle error = InheritedFile(errorPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    const Handle nothing = InheritedFile(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing.get();
    startup.hStdOutput = nothing.get();
    startup.hStdError = error.get();
    std::wstring commandLine = L"\"" + ToolPath().wstring() + L"\"";
    for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
    PROCESS_INFORMATION process{};
    WindowsRun run;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        return run;
    }
    const Handle processHandle(process.hProcess);
    const Handle threadHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    for (const char byte : ReadBytes(errorPath)) {
        if (byte != '\r') run.standardError += byte;
    }
    return run;
}

const std::vector<std::wstring>& UnicodeNames() {
    static const std::vector<std::wstring> names{L"\u00fc \u00f1.bmp", L"\u65e5\u672c.bmp", L"\U0001F642.bmp"};
    return names;
}

// The sample flipped left-to-right under an ASCII name, the bytes every other name must get.
std::string AsciiNamedFlip(const fs::path& folder) {
    fs::copy_file(TestDataPath("bmpsuite/good/pal8.bmp"), folder / L"ascii.bmp");
    EXPECT_EQ(RunToolIn(folder, {L"--horizontal", L"ascii.bmp", L"ascii-flipped.bmp"}).exitCode, 0u);
    return ReadBytes(folder / L"ascii-flipped.bmp");
}

TEST(BmpflipWindowsNames, UnicodeNamesAreFlippedAloneAndInABatch) {
    const TempDir scratch;
    const fs::path folder(scratch.Path());
    const std::string expected = AsciiNamedFlip(folder);
    ASSERT_FALSE(expected.empty());
    std::vector<std::wstring> batch{L"--horizontal", L"--in-place"};
    for (const std::wstring& name : UnicodeNames()) {
        fs::copy_file(folder / L"ascii.bmp", folder / name);
        const WindowsRun alone = RunToolIn(folder, {L"--horizontal", name, L"flipped-" + name});
        EXPECT_EQ(alone.exitCode, 0u) << alone.standardError;
        EXPECT_TRUE(ReadBytes(folder / (L"flipped-" + name)) == expected) << Utf8(name);
        batch.push_back(name);
    }
    const WindowsRun inPlace = RunToolIn(folder, batch);
    EXPECT_EQ(inPlace.exitCode, 0u) << inPlace.standardError;
    for (const std::wstring& name : UnicodeNames()) {
        EXPECT_TRUE(ReadBytes(folder / name) == expected) << Utf8(name);
    }
}

// An unpaired surrogate as a name, shown as the bytes of its value; the reason says why no file was
// looked for.
const std::wstring kUnpaired = std::wstring(L"a") + wchar_t(0xD83D) + L".bmp";
constexpr const char* kUnpairedShown = "$'a\\355\\240\\275.bmp'";
constexpr const char* kUnpairedReason = "the name holds an unpaired surrogate, not valid Unicode";

struct MessageCase {
    const char* name;
    std::vector<std::wstring> arguments;
    DWORD exitCode;
    std::string standardError;
    bool flipsAscii;  // whether ascii.bmp is flipped in place
};

class BmpflipWindowsMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(BmpflipWindowsMessages, EachNameIsShownInUtf8AndOnlyItsFileFails) {
    const TempDir scratch;
    const fs::path folder(scratch.Path());
    const std::string expected = AsciiNamedFlip(folder);
    std::ofstream(folder / L"\u65e5\u672c-text.bmp", std::ios::binary) << "not a BMP";
    const WindowsRun run = RunToolIn(folder, GetParam().arguments);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.standardError, GetParam().standardError);
    if (GetParam().flipsAscii) {
        EXPECT_TRUE(ReadBytes(folder / L"ascii.bmp") == expected) << "the good file flipped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, BmpflipWindowsMessages,
    testing::Values(
        MessageCase{
            "batch",
            {L"--horizontal", L"-j", L"1", L"--in-place", L"ascii.bmp", kUnpaired, L"", L"\u65e5\u672c-text.bmp"},
            1,
            std::string("bmpflip: cannot read BMP file: ") + kUnpairedShown + ": " + kUnpairedReason +
                "\nbmpflip: cannot read BMP file: '': No such file or directory\n"
                "bmpflip: cannot read BMP file: \xe6\x97\xa5\xe6\x9c\xac-text.bmp: no BM signature\n",
            true},
        MessageCase{"output",
                    {L"--horizontal", L"ascii.bmp", kUnpaired},
                    3,
                    std::string("bmpflip: cannot write BMP file: ") + kUnpairedShown + ": " + kUnpairedReason + "\n",
                    false},
        MessageCase{"info",
                    {L"--info", kUnpaired},
                    1,
                    std::string("bmpflip: cannot open file: ") + kUnpairedShown + ": " + kUnpairedReason + "\n",
                    false}),
    [](const testing::TestParamInfo<MessageCase>& testParam) { return std::string(testParam.param.name); });

}  // namespace CORVANE_TEST_FILE
