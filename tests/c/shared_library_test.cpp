// The built shared object as a host process sees it: loaded with dlopen, BMPFlip found with dlsym
// and called, unloaded with dlclose; and its file: BMPFlip the only exported symbol, the SONAME,
// and the read-only version record; and what loading it did: the library registered itself with
// its application framework.
//
// CORVANE_FLIP_LIBRARY is the path of the built library file, CORVANE_FLIP_SONAME its SONAME and
// CORVANE_TEST_BMPSUITE_DIR the BMP Suite corpus.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>  // ElfW: the ELF records of this host's class

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CorvaneBMPFlip.h"
#include "app_framework.h"
#include "test_file_scope.h"
#include "utf.h"

namespace CORVANE_TEST_FILE {

using corvane::framework::ExtensionLibrary;
using corvane::framework::ExtensionModuleRecord;
using corvane::framework::ModuleState;

using FlipFunction = int (*)(const BMPFlipChar*, const BMPFlipChar*, int);

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector, which
// IsNativeElf then rejects.
std::vector<char> ReadFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Paths are built as UTF-8 and handed to BMPFlip as UTF-16.
std::u16string ToUtf16(const std::string& utf8) { return Utf8ToUtf16(utf8).value(); }

// The few pieces of a 64-bit little-endian ELF file the tests look at.
class ElfFile {
public:
    // Owns its copy of the bytes; every read goes through At or StringAt, which check the range
    // against them.
    explicit ElfFile(std::vector<char> fileBytes) : bytes(std::move(fileBytes)) {}

    // An ELF file of this host's class (32 or 64 bits), read with this host's byte order.
    bool IsNativeElf() const {
        // The size check comes first, so the magic and class bytes are read only from a file long
        // enough for a header.
        return bytes.size() >= sizeof(ElfW(Ehdr)) && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0 &&
               bytes[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    }

    // Section headers start at e_shoff, e_shentsize bytes apart. The index is widened to 64 bits
    // before multiplying, and a header lying past the end comes back all zero from At.
    std::vector<ElfW(Shdr)> Sections() const {
        const ElfW(Ehdr) header = At<ElfW(Ehdr)>(0);
        std::vector<ElfW(Shdr)> sections;
        for (unsigned index = 0; index < header.e_shnum; ++index) {
            sections.push_back(At<ElfW(Shdr)>(header.e_shoff + std::uint64_t{index} * header.e_shentsize));
        }
        return sections;
    }

    // sh_name is an offset into the section-name string table, the section whose index is
    // e_shstrndx; at() throws if that index is out of range. Every call reads all the headers
    // again.
    std::string SectionName(const ElfW(Shdr) & section) const {
        const ElfW(Ehdr) header = At<ElfW(Ehdr)>(0);
        return StringAt(Sections().at(header.e_shstrndx), section.sh_name);
    }

    // The headers are kept in a member, so the returned pointer stays valid after the call until
    // the next FindSection; this is why the method is not const. The first section with the name
    // wins.
    const ElfW(Shdr) * FindSection(std::string_view name) {
        sectionsCache = Sections();
        for (const ElfW(Shdr) & section : sectionsCache) {
            if (SectionName(section) == name) return &section;
        }
        return nullptr;
    }

    std::string SectionContents(const ElfW(Shdr) & section) const {
        // The raw bytes, embedded zeros included, so line searches can run over the whole record.
        return std::string(bytes.data() + section.sh_offset, section.sh_size);
    }

    // Names of the symbols of .dynsym that the file defines and other modules can bind to.
    std::set<std::string> DefinedDynamicSymbols() const {
        std::set<std::string> names;
        const std::vector<ElfW(Shdr)> sections = Sections();
        for (const ElfW(Shdr) & section : sections) {
            if (section.sh_type != SHT_DYNSYM) continue;
            // sh_link gives the index of the string table that holds the symbol names.
            const ElfW(Shdr)& strings = sections.at(section.sh_link);
            for (std::uint64_t offset = 0; offset + sizeof(ElfW(Sym)) <= section.sh_size;
                 offset += section.sh_entsize) {
                const ElfW(Sym) symbol = At<ElfW(Sym)>(section.sh_offset + offset);
                const unsigned binding = ELF64_ST_BIND(symbol.st_info);
                // Undefined entries are imports, and the first entry of the table is always
                // undefined, so these are skipped along with local symbols.
                if (symbol.st_shndx == SHN_UNDEF) continue;
                if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) continue;
                names.insert(StringAt(strings, symbol.st_name));
            }
        }
        return names;
    }

    // The value of the object symbol `name` of the full symbol table (local symbols included): its
    // address relative to where the file is loaded; 0 when the file has no such symbol.
    std::uint64_t ObjectSymbolValue(std::string_view name) const {
        const std::vector<ElfW(Shdr)> sections = Sections();
        for (const ElfW(Shdr) & section : sections) {
            // The full table exists only in an unstripped file. A zero entry size is skipped,
            // because the loop would never advance.
            if (section.sh_type != SHT_SYMTAB || section.sh_entsize == 0) continue;
            const ElfW(Shdr)& strings = sections.at(section.sh_link);
            for (std::uint64_t offset = 0; offset + sizeof(ElfW(Sym)) <= section.sh_size;
                 offset += section.sh_entsize) {
                const ElfW(Sym) symbol = At<ElfW(Sym)>(section.sh_offset + offset);
                if (ELF64_ST_TYPE(symbol.st_info) == STT_OBJECT && StringAt(strings, symbol.st_name) == name) {
                    return symbol.st_value;
                }
            }
        }
        // 0 doubles as not found, which the tests treat as a missing symbol.
        return 0;
    }

    std::vector<std::string> SharedObjectNames() const {
        std::vector<std::string> names;
        const std::vector<ElfW(Shdr)> sections = Sections();
        for (const ElfW(Shdr) & section : sections) {
            if (section.sh_type != SHT_DYNAMIC) continue;
            const ElfW(Shdr)& strings = sections.at(section.sh_link);
            for (std::uint64_t offset = 0; offset + sizeof(ElfW(Dyn)) <= section.sh_size; offset += sizeof(ElfW(Dyn))) {
                const ElfW(Dyn) entry = At<ElfW(Dyn)>(section.sh_offset + offset);
                // A DT_SONAME entry's value is an offset into the dynamic string table named by
                // sh_link. Every such entry is collected, so a test can see there is exactly one.
                if (entry.d_tag == DT_SONAME) names.push_back(StringAt(strings, entry.d_un.d_val));
            }
        }
        return names;
    }

private:
    template <typename Record>
    Record At(std::uint64_t offset) const {
        // Zero-initialised, so a record reaching past the end of the bytes is returned as zeros
        // instead of being read from beyond them.
        Record record{};
        if (offset + sizeof(Record) <= bytes.size()) std::memcpy(&record, bytes.data() + offset, sizeof(Record));
        return record;
    }

    std::string StringAt(const ElfW(Shdr) & strings, std::uint64_t index) const {
        const std::uint64_t offset = strings.sh_offset + index;
        if (offset >= bytes.size()) return {};
        // Reads up to the next zero byte; an offset past the end gives an empty string.
        return std::string(bytes.data() + offset);
    }

    std::vector<char> bytes;
    std::vector<ElfW(Shdr)> sectionsCache;
};

class SharedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name give each test its own directory; removing it first
        // clears what an earlier run may have left.
        workDirectory = std::filesystem::temp_directory_path() /
                        ("corvane-shared-library-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(workDirectory);
        std::filesystem::create_directories(workDirectory);
    }
    void TearDown() override { std::filesystem::remove_all(workDirectory); }

    std::filesystem::path workDirectory;
};

TEST_F(SharedLibraryTest, LoadsFlipsThroughDlsymAndUnloads) {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call. RTLD_LOCAL keeps the library's symbols out of later lookups.
    void* library = dlopen(CORVANE_FLIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto flip = reinterpret_cast<FlipFunction>(dlsym(library, "BMPFlip"));
    ASSERT_NE(flip, nullptr) << dlerror();

    const std::string input = std::string(CORVANE_TEST_BMPSUITE_DIR) + "/good/rgb24.bmp";
    const std::filesystem::path once = workDirectory / "once.bmp";
    const std::filesystem::path twice = workDirectory / "twice.bmp";
    const std::filesystem::path unmirrored = workDirectory / "unmirrored.bmp";
    EXPECT_EQ(flip(ToUtf16(input).c_str(), ToUtf16(once.string()).c_str(), FlipVertical), FlipFinished);
    EXPECT_EQ(flip(ToUtf16(once.string()).c_str(), ToUtf16(twice.string()).c_str(), FlipVertical), FlipFinished);
    // The expectations below take direction 2 to write the picture without mirroring: its output
    // must equal the twice-flipped file and differ from the once-flipped one.
    EXPECT_EQ(flip(ToUtf16(input).c_str(), ToUtf16(unmirrored.string()).c_str(), 2), FlipFinished);
    const std::string missing = (workDirectory / "missing.bmp").string();
    const std::filesystem::path notWritten = workDirectory / "not-written.bmp";
    // A missing input reports FlipLoadFailed, and the output must not be created.
    EXPECT_EQ(flip(ToUtf16(missing).c_str(), ToUtf16(notWritten.string()).c_str(), FlipVertical), FlipLoadFailed);

    const std::vector<char> onceBytes = ReadFile(once);
    // A BMP starts with the letters B and M, followed by at least 54 bytes of headers: the 14-byte
    // file header plus the 40-byte info header.
    ASSERT_GE(onceBytes.size(), 54u);
    EXPECT_EQ(onceBytes[0], 'B');
    EXPECT_EQ(onceBytes[1], 'M');
    EXPECT_NE(onceBytes, ReadFile(unmirrored));
    EXPECT_EQ(ReadFile(twice), ReadFile(unmirrored));
    EXPECT_FALSE(std::filesystem::exists(notWritten));

    EXPECT_EQ(dlclose(library), 0) << dlerror();
    // Nothing pins the library: dlclose unloaded it (running its destructor).
    void* stillLoaded = dlopen(CORVANE_FLIP_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillLoaded, nullptr);
    if (stillLoaded != nullptr) dlclose(stillLoaded);
}

// The library's own registration state, read in the loaded library's memory through the file's
// symbol table (nothing but BMPFlip is exported): the library's extension-module record and the
// module state of its application framework.
const char kLibraryRecordSymbol[] = "_ZN7corvane9lifecycle12_GLOBAL__N_113libraryRecordE";
const char kModuleStateSymbol[] = "_ZN7corvane9framework12_GLOBAL__N_118processModuleStateE";

TEST_F(SharedLibraryTest, LoadingRegistersTheLibraryWithItsFramework) {
    const ElfFile file(ReadFile(CORVANE_FLIP_LIBRARY));
    ASSERT_TRUE(file.IsNativeElf());
    // Symbol values are offsets from the load base. A stripped library has no full table and gives
    // 0, which stops the test.
    const std::uint64_t recordOffset = file.ObjectSymbolValue(kLibraryRecordSymbol);
    const std::uint64_t stateOffset = file.ObjectSymbolValue(kModuleStateSymbol);
    ASSERT_NE(recordOffset, 0u) << "the built library has no symbol table entry for its record";
    ASSERT_NE(stateOffset, 0u) << "the built library has no symbol table entry for its module state";

    void* library = dlopen(CORVANE_FLIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    link_map* map = nullptr;
    // l_addr is how far the loader moved the file; adding it to a symbol's value gives the
    // object's address in this process.
    ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0) << dlerror();
    Dl_info info{};
    // dladdr on BMPFlip's address gives dli_fbase, the library's load base, against which the
    // record's module is compared.
    ASSERT_NE(dladdr(dlsym(library, "BMPFlip"), &info), 0);
    const auto loadedAt = [map](std::uint64_t offset) { return static_cast<std::uintptr_t>(map->l_addr + offset); };
    // The library's own objects are read in place. This needs this test's ExtensionModuleRecord
    // and ModuleState to have the layout the library was built with.
    const auto* record = reinterpret_cast<const ExtensionModuleRecord*>(loadedAt(recordOffset));
    const auto* state = reinterpret_cast<const ModuleState*>(loadedAt(stateOffset));

    // Registered with the library's base address, the handle the Windows loader would pass.
    EXPECT_TRUE(record->initialized);
    EXPECT_EQ(record->module, info.dli_fbase);
    EXPECT_EQ(record->classes, nullptr);
    EXPECT_EQ(record->objectFactories, nullptr);
    // The early hook's saved lists are back in place, and the one per-library object is made.
    EXPECT_EQ(state->classes.head, nullptr);
    EXPECT_EQ(state->classes.savedHead, nullptr);
    EXPECT_EQ(state->objectFactories.head, nullptr);
    EXPECT_EQ(state->objectFactories.savedHead, nullptr);
    const ExtensionLibrary* perLibrary = state->libraries;
    ASSERT_NE(perLibrary, nullptr);
    EXPECT_EQ(perLibrary->Module(), info.dli_fbase);
    EXPECT_FALSE(perLibrary->IsSystem());
    // No second per-library object follows the first: the load made exactly one.
    EXPECT_EQ(perLibrary->Next(), nullptr);

    EXPECT_EQ(dlclose(library), 0) << dlerror();
}

TEST_F(SharedLibraryTest, LoadsAndUnloadsRepeatedly) {
    // Loading, finding BMPFlip and unloading must each succeed three times in a row.
    for (int round = 0; round < 3; ++round) {
        void* library = dlopen(CORVANE_FLIP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        EXPECT_NE(dlsym(library, "BMPFlip"), nullptr);
        EXPECT_EQ(dlclose(library), 0);
    }
}

TEST(SharedLibraryFile, ExportsBMPFlipAndNothingElse) {
    ElfFile file(ReadFile(CORVANE_FLIP_LIBRARY));
    ASSERT_TRUE(file.IsNativeElf());
    // The set equals {"BMPFlip"}: no other defined global, weak or unique symbol is visible to the
    // loader.
    EXPECT_EQ(file.DefinedDynamicSymbols(), std::set<std::string>{"BMPFlip"});
}

TEST(SharedLibraryFile, CarriesItsVersionInNameAndSoname) {
    ElfFile file(ReadFile(CORVANE_FLIP_LIBRARY));
    ASSERT_TRUE(file.IsNativeElf());
    // Exactly one DT_SONAME entry, equal to the name the build passes in.
    EXPECT_EQ(file.SharedObjectNames(), std::vector<std::string>{CORVANE_FLIP_SONAME});
    EXPECT_EQ(std::string(CORVANE_FLIP_SONAME), "libCorvaneBMPFlip.so.1");
    EXPECT_EQ(std::filesystem::path(CORVANE_FLIP_LIBRARY).filename().string(), "libCorvaneBMPFlip.so.1.0.0.1");
}

TEST(SharedLibraryFile, CarriesTheReadOnlyVersionRecord) {
    ElfFile file(ReadFile(CORVANE_FLIP_LIBRARY));
    ASSERT_TRUE(file.IsNativeElf());
    const ElfW(Shdr)* section = file.FindSection(".corvane_version");
    ASSERT_NE(section, nullptr);
    // SHF_ALLOC puts the section in the loaded image, and without SHF_WRITE it is mapped
    // read-only.
    EXPECT_NE(section->sh_flags & SHF_ALLOC, 0u);
    EXPECT_EQ(section->sh_flags & SHF_WRITE, 0u);

    const std::string record = file.SectionContents(*section);
    const char* const lines[] = {
        "FixedFileVersion=1.0.0.1\n",
        "FixedProductVersion=1.0.0.1\n",
        "FileType=dynamic library\n",
        "Translation=0409 04B0\n",
        "CompanyName=\n",
        "FileDescription=CorvaneBMPFlip DLL\n",
        "FileVersion=1, 0, 0, 1\n",
        "InternalName=CorvaneBMPFlip\n",
        "LegalTrademarks=\n",
        "OriginalFilename=CorvaneBMPFlip.DLL\n",
        "ProductName=CorvaneBMPFlip Dynamic Link Library\n",
        "ProductVersion=1, 0, 0, 1\n",
        "OLESelfRegister=\n",
    };
    for (const char* line : lines) {
        // Each line is searched with a newline in front, so it must start a line of the record and
        // cannot be its first line. An empty value such as CompanyName= must still be present as
        // its own entry.
        EXPECT_NE(record.find(std::string("\n") + line), std::string::npos) << line;
    }
}

}  // namespace CORVANE_TEST_FILE
