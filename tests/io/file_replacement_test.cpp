// When a replacement writes its target directly. The cases that must not get a temporary file run
// as an unprivileged user when the tests run as root, so that the folder's permission bits apply.

#include "file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "bmp_builder.h"
#include "child_process.h"
#include "file_mode.h"
#include "replacement_target.h"
#include "scoped_umask.h"
#include "temp_dir.h"
#include "temporary_beside.h"
#include "test_file_scope.h"

using corvane::FileReplacement;
using DirectWrite = corvane::FileReplacement::DirectWrite;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

// What Begin gave.
constexpr int kRefused = 0;
constexpr int kThroughTemporary = 1;
constexpr int kDirect = 2;

// Begins a replacement of `path`, writes "new" and commits; answers how it began.
int ReplaceWithNew(const std::string& path, DirectWrite directWrite) {
    auto replacement = FileReplacement::Begin(path.c_str(), directWrite);
    if (!replacement) return kRefused;
    const int how = replacement->WritesDirectly() ? kDirect : kThroughTemporary;
    const bool written = std::fputs("new", replacement->Stream()) >= 0 && replacement->Commit();
    return written ? how : -how;
}

struct DirectWriteCase {
    const char* name;
    mode_t folderMode;
    DirectWrite directWrite;
    int began;
};

void PrintTo(const DirectWriteCase& c, std::ostream* out) { *out << c.name; }

class FileReplacementStart : public testing::TestWithParam<DirectWriteCase> {};

TEST_P(FileReplacementStart, AWritableFileInAFolderWithoutWritePermissionIsWrittenDirectlyOnlyWhereAllowed) {
    const DirectWriteCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::optional<int> began =
        RunInChild(ChildSetup::WithoutPrivileges(), [&] { return ReplaceWithNew(target, c.directWrite); });
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_TRUE(began.has_value());
    if (*began == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(*began, c.began);
    const Bytes expected = c.began == kRefused ? Bytes{'o', 'l', 'd'} : Bytes{'n', 'e', 'w'};
    EXPECT_EQ(ReadFileBytes(target), expected);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileReplacementStart,
    testing::Values(DirectWriteCase{"OpenFolder", 0777, DirectWrite::OnlyNonRegularTargets, kThroughTemporary},
                    DirectWriteCase{"ClosedFolderDirectAllowed", 0555, DirectWrite::Allowed, kDirect},
                    DirectWriteCase{"ClosedFolderOnlyNonRegular", 0555, DirectWrite::OnlyNonRegularTargets, kRefused}),
    [](const testing::TestParamInfo<DirectWriteCase>& testParam) { return std::string(testParam.param.name); });

TEST(FileReplacementStart, ADeviceIsWrittenDirectlyEvenWhereOnlyNonRegularTargetsMayBe) {
    EXPECT_EQ(ReplaceWithNew("/dev/null", DirectWrite::OnlyNonRegularTargets), kDirect);
}

}  // namespace CORVANE_TEST_FILE

namespace CORVANE_TEST_FILE {

struct ModeCase {
    const char* name;
    bool targetExists;
    mode_t targetMode;  // of the existing target
    mode_t mask;        // the umask while saving
    mode_t finalMode;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ReplacementMode : public testing::TestWithParam<ModeCase> {};

// While the new picture is written it has no name in the folder. The replacement of an existing
// target, which may hold what only the target's owner may read, is the owner's alone until it is
// complete, and only then gets the target's mode; a new target is made as a plain create, with the
// mode it keeps.
TEST_P(ReplacementMode, AnExistingTargetsReplacementIsTheOwnersAloneUntilCompleteANewOneAPlainCreate) {
    const ModeCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    if (c.targetExists) {
        WriteFileBytes(target, Bytes{'o', 'l', 'd'});
        ASSERT_EQ(chmod(target.c_str(), c.targetMode), 0);
    }
    const ScopedUmask mask(c.mask);
    auto replacement = FileReplacement::Begin(target.c_str());
    ASSERT_TRUE(replacement);
    ASSERT_FALSE(replacement->WritesDirectly());
    ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
    ASSERT_EQ(std::fflush(replacement->Stream()), 0);
    struct stat written {};
    ASSERT_EQ(fstat(fileno(replacement->Stream()), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, c.targetExists ? 0600u : c.finalMode);
    EXPECT_EQ(folder.ListEntries(), c.targetExists ? "target.bmp" : "");
    if (c.targetExists) {
        EXPECT_EQ(ModeOf(target), c.targetMode);
    }

    ASSERT_TRUE(replacement->Commit());
    EXPECT_EQ(ModeOf(target), c.finalMode);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacementMode,
                         testing::Values(ModeCase{"newTargetUmask022", false, 0, 022, 0644},
                                         ModeCase{"newTargetUmask077", false, 0, 077, 0600},
                                         ModeCase{"newTargetUmask002", false, 0, 002, 0664},
                                         ModeCase{"existingTarget0640", true, 0640, 022, 0640},
                                         ModeCase{"existingTargetReadableByAll", true, 0644, 077, 0644}),
                         [](const testing::TestParamInfo<ModeCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// Temporary names are not derived from the process id or a counter: leftovers of earlier saves,
// however many, cannot stand in the way.
TEST(ReplacementLeftovers, NoNumberOfLeftoverTemporariesBlocksASave) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    std::string expected;
    for (const int processId : {1, static_cast<int>(getpid())}) {
        for (int counter = 0; counter < 100; ++counter) {
            const std::string name = ".bmpsave-" + std::to_string(processId) + "-" + std::to_string(counter) + ".tmp";
            WriteFileBytes(folder.File(name), Bytes{'x'});
        }
    }
    const std::string before = folder.ListEntries();
    EXPECT_EQ(ReplaceWithNew(target, DirectWrite::Allowed), kThroughTemporary);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.ListEntries(), before);
}

TEST(ReplacementLeftovers, TemporaryNamesAreHiddenBesideTheTargetAndUnpredictable) {
    const std::string first = corvane::RandomTemporaryName("folder/target.bmp");
    const std::string second = corvane::RandomTemporaryName("folder/target.bmp");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("folder/.", 0), 0u) << first;
    EXPECT_EQ(first.find(std::to_string(getpid())), std::string::npos) << first;
}

// A process killed while it writes leaves nothing beside the target.
TEST(ReplacementLeftovers, AProcessKilledWhileWritingLeavesNothing) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    const std::optional<int> answered = RunInChild(ChildSetup{}, [&] {
        auto replacement = FileReplacement::Begin(target.c_str());
        if (!replacement) return 0;
        std::fputs("new", replacement->Stream());
        std::fflush(replacement->Stream());
        std::raise(SIGKILL);
        return 1;
    });
    EXPECT_FALSE(answered.has_value());
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
}

struct InPlaceCase {
    const char* name;
    std::size_t oldBytes;
    std::size_t newBytes;
    rlim_t fileSizeLimit;
    bool commits;  // false: the writer gives up after writing (less than the stream buffers), before Commit
    int answer;    // 0: refused before any byte changed, 1: written, 3: given up
};

void PrintTo(const InPlaceCase& c, std::ostream* out) { *out << c.name; }

class InPlaceWrite : public testing::TestWithParam<InPlaceCase> {};

// A file written in place (its folder takes no temporary file) has room for its whole new length
// reserved before its first byte changes, keeps its bytes until they are overwritten, and ends
// exactly as long as what was written.
TEST_P(InPlaceWrite, IsReservedBeforeAnyByteChangesAndCutToTheNewLength) {
    const InPlaceCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const Bytes old(c.oldBytes, 'o');
    const Bytes written(c.newBytes, 'n');
    WriteFileBytes(target, old);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    const std::optional<int> answered = RunInChild(ChildSetup{true, true}, [&] {
        if (!SetFileSizeLimit(c.fileSizeLimit)) return kChildSetupFailed;
        auto replacement = FileReplacement::Begin(target.c_str());
        if (!replacement || !replacement->WritesDirectly()) return -1;
        if (!replacement->ReserveLength(written.size())) return 0;
        if (std::fwrite(written.data(), 1, written.size(), replacement->Stream()) != written.size()) return 2;
        if (!c.commits) return 3;
        return replacement->Commit() ? 1 : 2;
    });
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_TRUE(answered.has_value());
    if (*answered == kChildSetupFailed) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(*answered, c.answer);
    EXPECT_EQ(ReadFileBytes(target), c.answer == 1 ? written : old);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceWrite,
    testing::Values(InPlaceCase{"shorterThanBefore", 5000, 300, RLIM_INFINITY, true, 1},
                    InPlaceCase{"longerThanBefore", 300, 5000, RLIM_INFINITY, true, 1},
                    InPlaceCase{"longerThanTheFileSizeLimit", 300, 5000, 4096, true, 0},
                    InPlaceCase{"oldFileAlreadyBeyondTheLimit", 9000, 8000, 4096, true, 0},
                    InPlaceCase{"exactlyAtTheLimit", 9000, 4096, 4096, true, 1},
                    InPlaceCase{"givenUpBeforeCommit", 5000, 300, RLIM_INFINITY, false, 3},
                    InPlaceCase{"givenUpAfterTheReservationGrewIt", 300, 2000, RLIM_INFINITY, false, 3}),
    [](const testing::TestParamInfo<InPlaceCase>& testParam) { return std::string(testParam.param.name); });

struct SystemPathCase {
    const char* name;
    const char* pattern;  // %d stands for the descriptor
    bool throughLink;     // reached through a link in the test's own folder
};

void PrintTo(const SystemPathCase& c, std::ostream* out) { *out << c.name; }

class SystemPathTarget : public testing::TestWithParam<SystemPathCase> {};

std::string ForDescriptor(const char* pattern, int descriptor) {
    std::string text = pattern;
    const std::size_t mark = text.find("%d");
    if (mark != std::string::npos) text.replace(mark, 2, std::to_string(descriptor));
    return text;
}

// A name for one of the process's descriptors is written through that descriptor, in order with
// what the process wrote before and after, and the file it leads to is never replaced by another.
TEST_P(SystemPathTarget, ADescriptorsNameIsWrittenThroughTheDescriptor) {
    const SystemPathCase& c = GetParam();
    TempDir folder;
    const std::string log = folder.File("log");
    const int descriptor = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, "H", 1), 1);
    struct stat before {};
    ASSERT_EQ(stat(log.c_str(), &before), 0);
    std::string path = ForDescriptor(c.pattern, descriptor);
    if (c.throughLink) {
        const std::string link = folder.File("link");
        ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
        path = link;
    }

    bool inPlaceDeclined = false;
    EXPECT_FALSE(FileReplacement::Begin(path.c_str(), DirectWrite::OnlyNonRegularTargets, &inPlaceDeclined));
    EXPECT_TRUE(inPlaceDeclined);
    EXPECT_EQ(ReplaceWithNew(path, DirectWrite::Allowed), kDirect);
    ASSERT_EQ(write(descriptor, "T", 1), 1);
    close(descriptor);

    EXPECT_EQ(ReadFileBytes(log), (Bytes{'H', 'n', 'e', 'w', 'T'}));
    struct stat after {};
    ASSERT_EQ(stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.ListEntries(), c.throughLink ? "link log" : "log");
}

INSTANTIATE_TEST_SUITE_P(Names, SystemPathTarget,
                         testing::Values(SystemPathCase{"devFd", "/dev/fd/%d", false},
                                         SystemPathCase{"procSelfFd", "/proc/self/fd/%d", false},
                                         SystemPathCase{"linkToDevFd", "/dev/fd/%d", true}),
                         [](const testing::TestParamInfo<SystemPathCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// Nothing is ever created in /dev or /proc, not even by a caller allowed to.
TEST(SystemPathTarget, NothingIsCreatedInDev) {
    TempDir folder;
    const std::string absent = "/dev/corvane-absent-" + std::to_string(getpid());
    const std::string link = folder.File("link");
    ASSERT_EQ(symlink(absent.c_str(), link.c_str()), 0);
    for (const std::string& path : {absent, link}) {
        EXPECT_EQ(ReplaceWithNew(path, DirectWrite::Allowed), kRefused) << path;
        EXPECT_NE(access(absent.c_str(), F_OK), 0) << path;
        std::remove(absent.c_str());
    }
}

// /dev/shm is a folder of ordinary files in memory: files are made and replaced there as anywhere.
TEST(SystemPathTarget, SharedMemoryFolderIsAnOrdinaryFolder) {
    char folder[] = "/dev/shm/corvane-test-XXXXXX";
    if (access("/dev/shm", W_OK) != 0 || mkdtemp(folder) == nullptr) GTEST_SKIP() << "no writable /dev/shm";
    const std::string target = std::string(folder) + "/picture.bmp";
    EXPECT_EQ(ReplaceWithNew(target, DirectWrite::OnlyNonRegularTargets), kThroughTemporary);
    EXPECT_EQ(ReplaceWithNew(target, DirectWrite::OnlyNonRegularTargets), kThroughTemporary);
    std::remove(target.c_str());
    rmdir(folder);
}

}  // namespace CORVANE_TEST_FILE

// A replacement that keeps existing files never replaces one, also one that takes the target's
// name while the replacement is written: the finished file is discarded, and nothing else is left.
struct KeptNameCase {
    const char* name;
    bool takenBeforeBegin;
    bool takenByLink;  // a link leading nowhere takes the name, rather than a file
};

void PrintTo(const KeptNameCase& c, std::ostream* out) { *out << c.name; }

class KeepingReplacement : public testing::TestWithParam<KeptNameCase> {};

TEST_P(KeepingReplacement, NeverReplacesAFileThatTookTheName) {
    const KeptNameCase& c = GetParam();
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const auto takeName = [&] {
        if (c.takenByLink) return symlink(folder.File("nowhere.bmp").c_str(), target.c_str()) == 0;
        WriteFileBytes(target, Bytes{'o', 't', 'h', 'e', 'r'});
        return true;
    };
    if (c.takenBeforeBegin) {
        ASSERT_TRUE(takeName());
    }
    errno = 0;
    auto replacement =
        FileReplacement::Begin(target.c_str(), DirectWrite::Allowed, nullptr, FileReplacement::Existing::Keep);
    if (c.takenBeforeBegin) {
        EXPECT_FALSE(replacement.has_value());
        EXPECT_EQ(errno, EEXIST);
    } else {
        ASSERT_TRUE(replacement.has_value());
        ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
        ASSERT_TRUE(takeName());
        EXPECT_FALSE(replacement->Commit());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
    struct stat status {};
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    if (c.takenByLink) {
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    } else {
        EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 't', 'h', 'e', 'r'}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, KeepingReplacement,
    testing::Values(KeptNameCase{"fileBeforeBegin", true, false}, KeptNameCase{"linkBeforeBegin", true, true},
                    KeptNameCase{"fileWhileWritten", false, false}, KeptNameCase{"linkWhileWritten", false, true}),
    [](const testing::TestParamInfo<KeptNameCase>& testParam) { return std::string(testParam.param.name); });

TEST(KeepingReplacement, AFreeNameIsGivenTheWholeFile) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    auto replacement =
        FileReplacement::Begin(target.c_str(), DirectWrite::Allowed, nullptr, FileReplacement::Existing::Keep);
    ASSERT_TRUE(replacement.has_value());
    ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
    EXPECT_TRUE(replacement->Commit());
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

// Where the temporary file has a name (a file system without unnamed files), it is moved to the
// target's name only while nothing has it.
TEST(KeepingReplacement, ANamedTemporaryIsMovedOnlyToAFreeName) {
    TempDir folder;
    WriteFileBytes(folder.File("finished"), Bytes{'n', 'e', 'w'});
    WriteFileBytes(folder.File("taken.bmp"), Bytes{'o', 'l', 'd'});
    errno = 0;
    EXPECT_FALSE(corvane::MoveWithoutReplacing(folder.File("finished"), folder.File("taken.bmp")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFileBytes(folder.File("taken.bmp")), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(corvane::MoveWithoutReplacing(folder.File("finished"), folder.File("free.bmp")));
    EXPECT_EQ(ReadFileBytes(folder.File("free.bmp")), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(folder.ListEntries(), "free.bmp taken.bmp");
}
