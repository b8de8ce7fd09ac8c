// A host program for CorvaneBMPFlip.dll: loads the DLL the way a host application does and checks
// what the library promises of it on Windows.
//
//   flip_dll_host.exe DLL CASES BMPSUITE REFERENCES WORK
//
// DLL         the built CorvaneBMPFlip.dll
// CASES       the flip cases: one "folder/file.bmp direction" a line (tests/windows/flip_cases.txt)
// BMPSUITE    the corpus folder (tests/data/bmpsuite)
// REFERENCES  what the Linux build made of each case: STEM-DIRECTION.bmp (absent when the load
//             failed) and STEM-DIRECTION.result holding BMPFlip's answer
// WORK        an existing empty folder for the DLL's output files
//
// Prints one line per check and closes with "N passed, N failed"; exits 0 only when all passed.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <oleauto.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <winver.h>

#include "CorvaneBMPFlip.h"

namespace {

// The export's type as the public header declares it, calling convention included; decltype does
// not reach for the import library.
using FlipFunction = decltype(&BMPFlip);

// Shared by every Check call; wmain reads both after Host::Run to print the summary and choose the
// exit code.
int passed = 0;
int failed = 0;

// Converts UTF-16 labels to UTF-8. A length of -1 makes both calls count the terminating null, so
// size includes it and the resize drops it: "ab" gives size 3, then "ab".
std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size) - 1);
    return result;
}

// Counts one result and prints PASS or FAIL, adding ": detail" only on failure with a non-empty
// detail; the flush puts each line out before the next DLL call.
void Check(bool condition, const std::string& what, const std::string& detail = {}) {
    if (condition) {
        ++passed;
        std::printf("PASS %s\n", what.c_str());
    } else {
        ++failed;
        std::printf("FAIL %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    std::fflush(stdout);
}

// nullopt means the file could not be opened, unlike an empty file, which gives an empty vector;
// callers rely on this to tell "no output written" from "empty output". _wfopen opens non-ASCII
// names by their UTF-16 form.
std::optional<std::vector<char>> ReadFileBytes(const std::wstring& path) {
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return std::nullopt;
    std::vector<char> bytes;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
    std::fclose(file);
    return bytes;
}

// Anything with attributes, a folder included, counts as existing.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// FALSE lets CopyFileW overwrite an existing destination, which the edge checks need for files
// they prepare.
bool CopyBytes(const std::wstring& from, const std::wstring& to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Whether the name survives the DLL's path conversion: every character has its own code in the
// system's ANSI code page.
bool FitsAnsiCodePage(const std::wstring& name) {
    // WideCharToMultiByte sets usedDefault when a character had to be replaced by the default
    // character.
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    return size > 0 && !usedDefault;
}

struct FlipCase {
    std::wstring input;  // relative to the corpus folder, with '/'
    // Passed to BMPFlip unchanged and forms the second part of the reference file names.
    int direction = 0;

    // Drops folders and the last extension: "good/pal8.bmp" gives "pal8". With no '/' find_last_of
    // gives npos, and npos + 1 wraps to 0, keeping the whole input.
    std::wstring Stem() const {
        std::wstring stem = input.substr(input.find_last_of(L'/') + 1);
        return stem.substr(0, stem.rfind(L'.'));
    }
    // For example "pal8-1" for direction 1, matching the STEM-DIRECTION names in the references
    // folder.
    std::wstring Name() const { return Stem() + L"-" + std::to_wstring(direction); }
};

std::vector<FlipCase> ReadCases(const std::wstring& path) {
    std::vector<FlipCase> cases;
    const std::optional<std::vector<char>> bytes = ReadFileBytes(path);
    // An unreadable file gives an empty list, which CheckFlipCases reports as a failure.
    if (!bytes) return cases;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::string line;
    while (std::getline(lines, line)) {
        // Blank lines and lines starting with '#' are skipped; a line that does not parse as a
        // word then an integer is dropped without a message.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string input;
        int direction = 0;
        // Widened one char per character, which keeps ASCII intact, so input paths in the cases
        // file must be ASCII.
        if (fields >> input >> direction) cases.push_back({std::wstring(input.begin(), input.end()), direction});
    }
    return cases;
}

// Corpus paths arrive with '/' from the cases file; this swaps them for '\'.
std::wstring WindowsPath(std::wstring path) {
    for (wchar_t& character : path) {
        if (character == L'/') character = L'\\';
    }
    return path;
}

// Holds the five command-line paths plus the loaded module and the resolved BMPFlip pointer, both
// null until Run fills them.
class Host {
public:
    Host(std::wstring dll, std::wstring cases, std::wstring corpusFolder, std::wstring referenceFolder,
         std::wstring workFolder)
        : dllPath(std::move(dll)),
          casesPath(std::move(cases)),
          corpus(std::move(corpusFolder)),
          references(std::move(referenceFolder)),
          work(std::move(workFolder)) {}

    // The flip checks need the pointer CheckExports resolves, while the resource checks need only
    // the module; FreeLibrary comes last, and GetModuleHandleW must then fail, showing this was
    // the only load of the DLL.
    void Run() {
        module = LoadLibraryW(dllPath.c_str());
        // The detail is built right after LoadLibraryW returns, so GetLastError still holds its
        // error.
        Check(module != nullptr, "LoadLibraryW loads the DLL", "error " + std::to_string(GetLastError()));
        if (module == nullptr) return;
        CheckExports();
        // A failed lookup leaves flip null, skipping every call into the DLL while the resource
        // checks still run.
        if (flip != nullptr) {
            CheckFlipCases();
            CheckFlipEdges();
            CheckFlipOnAnotherThread();
        }
        CheckVersionBlock();
        CheckStringTable();
        CheckTypeLibrary();
        Check(FreeLibrary(module) != 0, "FreeLibrary unloads the DLL");
        Check(GetModuleHandleW(dllPath.c_str()) == nullptr, "the DLL is gone after FreeLibrary");
    }

private:
    void CheckExports() {
        // Cast through void* to turn FARPROC into the function type.
        flip = reinterpret_cast<FlipFunction>(reinterpret_cast<void*>(GetProcAddress(module, "BMPFlip")));
        Check(flip != nullptr, "GetProcAddress finds BMPFlip by name");
        const auto byOrdinal =
            reinterpret_cast<FlipFunction>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
        Check(byOrdinal != nullptr && byOrdinal == flip, "GetProcAddress finds BMPFlip at ordinal 1");
        Check(GetProcAddress(module, MAKEINTRESOURCEA(2)) == nullptr, "there is no ordinal 2");
        // Both stdcall-decorated spellings, with 12 bytes of arguments, must be absent.
        Check(GetProcAddress(module, "_BMPFlip@12") == nullptr && GetProcAddress(module, "BMPFlip@12") == nullptr,
              "BMPFlip is exported undecorated only");

        // The HMODULE is the mapped image base; e_lfanew is the offset of the NT headers, and the
        // export directory's VirtualAddress, like every address below, is relative to that base.
        const auto* base = reinterpret_cast<const unsigned char*>(module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
        const std::string moduleName = reinterpret_cast<const char*>(base + exports->Name);
        Check(moduleName == "CORVANEBMPFLIP.dll", "the export directory names the module CORVANEBMPFLIP.dll",
              "found " + moduleName);
        Check(exports->Base == 1 && exports->NumberOfFunctions == 1 && exports->NumberOfNames == 1,
              "the export directory holds one export, from ordinal 1",
              "base " + std::to_string(exports->Base) + ", functions " + std::to_string(exports->NumberOfFunctions) +
                  ", names " + std::to_string(exports->NumberOfNames));
        if (exports->NumberOfNames >= 1) {
            const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
            // AddressOfNameOrdinals holds indexes relative to Base, so index 0 is ordinal 1 when
            // Base is 1.
            const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
            const std::string name = reinterpret_cast<const char*>(base + names[0]);
            Check(name == "BMPFlip" && ordinals[0] == 0, "the one exported name is BMPFlip, at ordinal 1",
                  "found " + name);
        }
    }

    // For each case, calls BMPFlip and compares its answer and the written bytes with what the
    // Linux build produced.
    void CheckFlipCases() {
        const std::vector<FlipCase> cases = ReadCases(casesPath);
        Check(!cases.empty(), "the flip cases are read");
        // The output names are not ASCII: the DLL converts them to the ANSI code page.
        const std::wstring prefix = L"gespiegelt-\u00e4\u00f6\u00fc\u00df-";
        // Checked on its own so that failed writes below can be told apart from a code page
        // lacking these letters.
        Check(FitsAnsiCodePage(prefix),
              "the non-ASCII output name fits the ANSI code page " + std::to_string(GetACP()));
        for (const FlipCase& flipCase : cases) {
            const std::string label = Narrow(flipCase.Name());
            const std::wstring input = WindowsPath(corpus + L"/" + flipCase.input);
            const std::wstring output = work + L"\\" + prefix + flipCase.Name() + L".bmp";
            const std::wstring referenceFile = references + L"\\" + flipCase.Name() + L".bmp";
            const std::optional<std::vector<char>> resultText =
                ReadFileBytes(references + L"\\" + flipCase.Name() + L".result");
            // Without a .result file there is nothing to compare, so the case fails and is
            // skipped.
            if (!resultText) {
                Check(false, label + ": the Linux result is there");
                continue;
            }
            // atoi reads the leading integer and ignores a trailing newline; text that is not a
            // number gives 0.
            const int linuxResult = std::atoi(std::string(resultText->begin(), resultText->end()).c_str());
            const int result = flip(input.c_str(), output.c_str(), flipCase.direction);
            Check(result == linuxResult, label + ": BMPFlip answers as on Linux",
                  std::to_string(result) + " here, " + std::to_string(linuxResult) + " on Linux");
            const std::optional<std::vector<char>> written = ReadFileBytes(output);
            const std::optional<std::vector<char>> reference = ReadFileBytes(referenceFile);
            // No reference image means the Linux load failed, so the DLL must not leave a file
            // either.
            if (!reference) {
                Check(!written, label + ": no output file, as on Linux");
                continue;
            }
            Check(written.has_value(), label + ": the output file with the non-ASCII name is written");
            Check(written && *written == *reference, label + ": the output equals the Linux output byte for byte",
                  written ? std::to_string(written->size()) + " bytes here, " + std::to_string(reference->size()) +
                                " on Linux"
                          : "no output");
        }
    }

    // Every mirror check here flips rgb24.bmp with direction 0 and compares against rgb24-0.bmp.
    void CheckFlipEdges() {
        const std::wstring source = WindowsPath(corpus + L"/good/rgb24.bmp");
        const std::optional<std::vector<char>> reference = ReadFileBytes(references + L"\\rgb24-0.bmp");

        // The same file as input and output: replaced by its mirror image.
        const std::wstring inPlace = work + L"\\zur\u00fcck-in-place.bmp";
        Check(CopyBytes(source, inPlace), "the in-place file is prepared");
        Check(flip(inPlace.c_str(), inPlace.c_str(), 0) == FlipFinished, "in place: BMPFlip answers 999");
        const std::optional<std::vector<char>> replaced = ReadFileBytes(inPlace);
        Check(replaced && reference && *replaced == *reference, "in place: the file is replaced by its mirror image");

        // An existing output file is replaced.
        const std::wstring existing = work + L"\\vorhanden-\u00e9.bmp";
        // Filled with pal8.bmp first, so the comparison passes only if BMPFlip replaced its
        // content.
        Check(CopyBytes(WindowsPath(corpus + L"/good/pal8.bmp"), existing), "the existing output file is prepared");
        Check(flip(source.c_str(), existing.c_str(), 0) == FlipFinished, "existing output: BMPFlip answers 999");
        const std::optional<std::vector<char>> overwritten = ReadFileBytes(existing);
        Check(overwritten && reference && *overwritten == *reference, "existing output: the file is replaced");

        // Neither file is ever created, so the load must fail and no output may appear.
        const std::wstring missing = work + L"\\fehlt.bmp";
        const std::wstring notWritten = work + L"\\nicht-geschrieben.bmp";
        Check(flip(missing.c_str(), notWritten.c_str(), 0) == FlipLoadFailed, "missing input: BMPFlip answers 222");
        Check(!FileExists(notWritten), "missing input: no output file is created");

        // kein-ordner is never created, so the load succeeds and only the save can fail.
        const std::wstring noFolder = work + L"\\kein-ordner\\ausgabe.bmp";
        Check(flip(source.c_str(), noFolder.c_str(), 1) == FlipSaveFailed,
              "output in a folder that does not exist: BMPFlip answers 333");
        Check(!FileExists(noFolder), "output in a folder that does not exist: nothing is written");

        // Null paths must give the matching failure answer, load for input and save for output.
        Check(flip(nullptr, notWritten.c_str(), 0) == FlipLoadFailed, "null input path: BMPFlip answers 222");
        Check(flip(source.c_str(), nullptr, 0) == FlipSaveFailed, "null output path: BMPFlip answers 333");
        CheckNamesTheCodePageCannotSpell();
    }

    // Names the ANSI code page has no bytes for (日本 and Ł under code page 1252) reach their files by
    // their UTF-16 names: the very files, not those whose names look like them (Lodz.bmp).
    void CheckNamesTheCodePageCannotSpell() {
        const std::wstring japanese = work + L"\\\u65e5\u672c.bmp";
        const std::wstring unspellable = work + L"\\\u0141odz.bmp";
        const std::string codePage = " (ANSI code page " + std::to_string(GetACP()) + ")";
        const std::wstring lookAlike = work + L"\\Lodz.bmp";
        // Lodz.bmp is a possible lossy spelling of the output name; comparing it before and after
        // shows the flip reached no file through such a spelling.
        Check(CopyBytes(WindowsPath(corpus + L"/good/pal8.bmp"), lookAlike), "the look-alike file is prepared");
        const std::optional<std::vector<char>> lookAlikeBefore = ReadFileBytes(lookAlike);
        Check(CopyBytes(WindowsPath(corpus + L"/good/rgb24.bmp"), japanese), "the input named in Japanese is prepared");
        Check(flip(japanese.c_str(), unspellable.c_str(), 0) == FlipFinished,
              "names the code page cannot spell: BMPFlip answers 999" + codePage);
        const std::optional<std::vector<char>> written = ReadFileBytes(unspellable);
        const std::optional<std::vector<char>> reference = ReadFileBytes(references + L"\\rgb24-0.bmp");
        Check(written && reference && *written == *reference,
              "names the code page cannot spell: the output equals the Linux output byte for byte");
        // Comparing optionals checks presence and contents together.
        Check(ReadFileBytes(lookAlike) == lookAlikeBefore, "the look-alike file is left as it was");
        // Only the answer and the file's survival are checked for this in-place flip, not its
        // bytes.
        Check(flip(japanese.c_str(), japanese.c_str(), 1) == FlipFinished && ReadFileBytes(japanese).has_value(),
              "a name the code page cannot spell, flipped in place: BMPFlip answers 999");
    }

    // Thread attach and detach reach DllMain; the DLL keeps working, and works on the new thread.
    void CheckFlipOnAnotherThread() {
        // Lives on this frame and reaches the thread by pointer; the wait below keeps it alive
        // until the thread is done.
        struct Work {
            FlipFunction flip;
            std::wstring input;
            std::wstring output;
            int result;
        } threadWork{flip, WindowsPath(corpus + L"/good/rgb24.bmp"), work + L"\\faden-\u00e4.bmp", 0};
        HANDLE thread = CreateThread(
            nullptr, 0,
            [](LPVOID parameter) -> DWORD {
                auto* job = static_cast<Work*>(parameter);
                job->result = job->flip(job->input.c_str(), job->output.c_str(), 0);
                return 0;
            },
            &threadWork, 0, nullptr);
        Check(thread != nullptr, "a thread starts while the DLL is loaded");
        if (thread == nullptr) return;
        // Waiting before reading result makes the thread's write and its output file complete.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        const std::optional<std::vector<char>> reference = ReadFileBytes(references + L"\\rgb24-0.bmp");
        const std::optional<std::vector<char>> written = ReadFileBytes(threadWork.output);
        Check(threadWork.result == FlipFinished && written && reference && *written == *reference,
              "BMPFlip on another thread mirrors as on the loading thread");
    }

    void CheckVersionBlock() {
        DWORD handle = 0;
        // handle is an out value the call requires; it is not used.
        const DWORD size = GetFileVersionInfoSizeW(dllPath.c_str(), &handle);
        Check(size > 0, "the DLL has a version block");
        if (size == 0) return;
        std::vector<unsigned char> block(size);
        Check(GetFileVersionInfoW(dllPath.c_str(), 0, size, block.data()) != 0, "GetFileVersionInfoW reads it");

        void* value = nullptr;
        UINT length = 0;
        // "\\" asks for the fixed VS_FIXEDFILEINFO part; the length test comes before the cast.
        if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
            const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
            Check(fixed->dwSignature == VS_FFI_SIGNATURE, "fixed part: signature");
            // Each DWORD holds two 16-bit parts, high first: 0x00010000 then 0x00000001 read as
            // 1.0 and 0.1, so 1.0.0.1.
            Check(fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001,
                  "fixed part: file version 1.0.0.1");
            Check(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001,
                  "fixed part: product version 1.0.0.1");
            Check(fixed->dwFileType == VFT_DLL, "fixed part: file type dynamic library");
            Check(fixed->dwFileOS == VOS__WINDOWS32, "fixed part: operating system 32-bit Windows");
            // Masking drops bits the mask marks as not meaningful.
            Check((fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0, "fixed part: no file flags");
        } else {
            Check(false, "fixed part: VerQueryValueW reads it");
        }

        // The list is pairs of WORDs, language then code page; a length of 4 bytes means exactly
        // one pair.
        if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
            const auto* pair = static_cast<const WORD*>(value);
            Check(length == 4 && pair[0] == 0x0409 && pair[1] == 1200,
                  "translation list: language 0x0409, code page 1200, and nothing else");
        } else {
            Check(false, "translation list: VerQueryValueW reads it");
        }

        const struct {
            const wchar_t* key;
            const wchar_t* value;
        } strings[] = {
            {L"CompanyName", L""},
            {L"FileDescription", L"CorvaneBMPFlip DLL"},
            {L"FileVersion", L"1, 0, 0, 1"},
            {L"InternalName", L"CorvaneBMPFlip"},
            {L"LegalTrademarks", L""},
            {L"OriginalFilename", L"CorvaneBMPFlip.DLL"},
            {L"ProductName", L"CorvaneBMPFlip Dynamic Link Library"},
            {L"ProductVersion", L"1, 0, 0, 1"},
            {L"OLESelfRegister", L""},
        };
        for (const auto& entry : strings) {
            // 040904B0 is that pair in hex: language 0x0409, code page 0x04B0, which is 1200.
            const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.key;
            value = nullptr;
            length = 0;
            const bool found = VerQueryValueW(block.data(), query.c_str(), &value, &length) != 0;
            // An empty value gives an empty string, so keys expected as "" must exist.
            const std::wstring text = found && value != nullptr && length > 0
                                          ? std::wstring(static_cast<const wchar_t*>(value))
                                          : std::wstring();
            Check(found && text == entry.value, "version string " + Narrow(entry.key),
                  found ? "found \"" + Narrow(text) + "\"" : "missing");
        }

        // Type 16 is RT_VERSION, resource ID 1.
        Check(FindResourceExW(module, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) != nullptr,
              "the version resource is in language 0x0409");
    }

    void CheckStringTable() {
        const wchar_t* text = nullptr;
        // A buffer size of 0 makes LoadStringW store a pointer into the resource and return its
        // length; that text has no terminating null, hence the length-bounded copy.
        const int length = LoadStringW(module, 101, reinterpret_cast<LPWSTR>(&text), 0);
        const std::wstring loaded = length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
        Check(loaded == L"Windows sockets initialization failed.", "LoadStringW reads string 101",
              "found \"" + Narrow(loaded) + "\"");
        wchar_t buffer[8];
        // LoadStringW returns 0 for a string ID the table lacks.
        Check(LoadStringW(module, 100, buffer, 8) == 0 && LoadStringW(module, 102, buffer, 8) == 0,
              "strings 100 and 102 are not there");
        // String 101 lives in block 101 / 16 + 1 of the string table.
        Check(FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(101 / 16 + 1),
                              MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) != nullptr,
              "the string table is in language 0x0409");
    }

    void CheckTypeLibrary() {
        Check(FindResourceExW(module, L"TYPELIB", MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)) !=
                  nullptr,
              "type library resource 1 is there, in language 0x0409");
        ITypeLib* typeLibrary = nullptr;
        // REGKIND_NONE loads the library without registering it.
        const HRESULT loaded = LoadTypeLibEx(dllPath.c_str(), REGKIND_NONE, &typeLibrary);
        Check(SUCCEEDED(loaded) && typeLibrary != nullptr, "LoadTypeLibEx loads the type library");
        if (typeLibrary == nullptr) return;

        TLIBATTR* attributes = nullptr;
        if (SUCCEEDED(typeLibrary->GetLibAttr(&attributes)) && attributes != nullptr) {
            Check(attributes->wMajorVerNum == 1 && attributes->wMinorVerNum == 0, "type library version 1.0",
                  std::to_string(attributes->wMajorVerNum) + "." + std::to_string(attributes->wMinorVerNum));
            Check(attributes->lcid == 0x0409, "type library locale 0x0409");
            Check(attributes->syskind == SYS_WIN32, "type library for 32-bit Windows");
            // The attributes belong to the type library and go back through it.
            typeLibrary->ReleaseTLibAttr(attributes);
        } else {
            Check(false, "type library attributes are read");
        }

        BSTR name = nullptr;
        // MEMBERID_NIL asks about the library itself; only the name is requested.
        const HRESULT documented = typeLibrary->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        const std::wstring libraryName = SUCCEEDED(documented) && name != nullptr ? std::wstring(name) : std::wstring();
        Check(libraryName == L"CorvaneBMPFlip", "type library name CorvaneBMPFlip", "found " + Narrow(libraryName));
        SysFreeString(name);
        Check(typeLibrary->GetTypeInfoCount() == 0, "the type library has no type descriptions",
              std::to_string(typeLibrary->GetTypeInfoCount()) + " found");
        typeLibrary->Release();
    }

    std::wstring dllPath;
    std::wstring casesPath;
    std::wstring corpus;
    std::wstring references;
    std::wstring work;
    // Loaded in Run and freed at its end.
    HMODULE module = nullptr;
    FlipFunction flip = nullptr;
};

}  // namespace

// wmain receives UTF-16 arguments, so folders with non-ASCII names arrive unconverted.
int wmain(int argc, wchar_t** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: flip_dll_host DLL CASES BMPSUITE REFERENCES WORK\n");
        // Exit code 2 marks bad usage, apart from 1 for failed checks.
        return 2;
    }
    Host host(argv[1], argv[2], argv[3], argv[4], argv[5]);
    host.Run();
    std::printf("%d passed, %d failed\n", passed, failed);
    // Requiring at least one pass keeps a run that checked nothing from exiting 0.
    return failed == 0 && passed > 0 ? 0 : 1;
}
