// What a replacement guards against beyond a failed write: signals while a file is written in place
// or while a finished temporary file is named and renamed, a second writer in place, access that a
// replacement would widen (an ACL, extended attributes), and a file-size limit. POSIX: forked
// children, another user, signal masks; the attributes Linux only.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <pthread.h>
#include <string>

#include "acl_attributes.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "file_mode.h"
#include "file_replacement.h"
#include "signal_hold.h"
#include "temp_dir.h"
#include "test_file_scope.h"

#if defined(__linux__)
#include <sys/xattr.h>
#endif

using corvane::FileReplacement;
using corvane::SignalHold;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t CurrentMask() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return mask;
}

bool Blocked(int signalNumber) {
    const sigset_t mask = CurrentMask();
    return sigismember(&mask, signalNumber) == 1;
}

bool AllHeld() {
    for (const int signalNumber : kHeldSignals)
        if (!Blocked(signalNumber)) return false;
    return true;
}

bool NoneHeld() {
    for (const int signalNumber : kHeldSignals)
        if (Blocked(signalNumber)) return false;
    return true;
}

bool SameMask(const sigset_t& first, const sigset_t& second) {
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (sigismember(&first, signalNumber) != sigismember(&second, signalNumber)) return false;
    }
    return true;
}

// How a forked child ended: its exit status, or minus the signal that ended it.
int RunAndWait(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

// As another user when the tests run as root, so that the closed folder's permission bits apply.
bool DropPrivileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

constexpr int kCannotDrop = 77;

// A target the caller (nobody, when the tests run as root) may write in a folder it may not add
// to: it is written in place. The folder is opened again when the object goes.
class ClosedFolderTarget {
public:
    explicit ClosedFolderTarget(const Bytes& old) : target(folder.File("target.bmp")) {
        WriteFileBytes(target, old);
        chmod(target.c_str(), 0666);
        chmod(folder.Path().c_str(), 0555);
    }
    ~ClosedFolderTarget() { chmod(folder.Path().c_str(), 0755); }
    ClosedFolderTarget(const ClosedFolderTarget&) = delete;
    ClosedFolderTarget& operator=(const ClosedFolderTarget&) = delete;

    const std::string& Path() const { return target; }
    std::string Entries() const { return folder.ListEntries(); }

private:
    TempDir folder;
    std::string target;
};

// ---- the signal hold -----------------------------------------------------------------------------

TEST(SignalHold, BlocksTheThreeSignalsAndGivesBackTheCallersExactMask) {
    sigset_t callers;
    sigemptyset(&callers);
    sigaddset(&callers, SIGUSR1);
    sigaddset(&callers, SIGTERM);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &callers, &before), 0);
    const sigset_t expected = CurrentMask();
    {
        const SignalHold hold;
        EXPECT_TRUE(AllHeld());
        EXPECT_TRUE(Blocked(SIGUSR1));
        EXPECT_FALSE(Blocked(SIGQUIT));
        {
            const SignalHold inner;
            EXPECT_TRUE(AllHeld());
        }
        EXPECT_TRUE(AllHeld()) << "an inner hold ended the outer one";
    }
    EXPECT_TRUE(SameMask(CurrentMask(), expected));
    EXPECT_TRUE(Blocked(SIGTERM)) << "a signal the caller blocked itself was unblocked";
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The library installs no handler and changes no disposition.
TEST(SignalHold, LeavesEveryDispositionAlone) {
    const int answer = RunAndWait([] {
        struct sigaction before[3];
        for (int index = 0; index < 3; ++index) sigaction(kHeldSignals[index], nullptr, &before[index]);
        { const SignalHold hold; }
        for (int index = 0; index < 3; ++index) {
            struct sigaction after {};
            sigaction(kHeldSignals[index], nullptr, &after);
            if (after.sa_handler != before[index].sa_handler || after.sa_flags != before[index].sa_flags) return 1;
        }
        return 0;
    });
    EXPECT_EQ(answer, 0);
}

// ---- signals while a file is written in place ----------------------------------------------------

// Begins a replacement in place, writes `written` half-way, raises `signalNumber`, writes the rest
// and commits (or gives up). Answers 10 + what the checks found when the child is still alive.
int WriteInPlaceAndRaise(const std::string& target, const Bytes& written, int signalNumber, bool commits) {
    if (!DropPrivileges()) return kCannotDrop;
    auto replacement = FileReplacement::Begin(target.c_str());
    if (!replacement || !replacement->WritesDirectly()) return 2;
    if (!AllHeld()) return 3;
    if (!replacement->ReserveLength(written.size())) return 4;
    const std::size_t half = written.size() / 2;
    if (std::fwrite(written.data(), 1, half, replacement->Stream()) != half) return 5;
    std::fflush(replacement->Stream());
    raise(signalNumber);
    const std::size_t rest = written.size() - half;
    if (std::fwrite(written.data() + half, 1, rest, replacement->Stream()) != rest) return 5;
    if (commits) {
        if (!replacement->Commit()) return 6;
    } else {
        std::fflush(replacement->Stream());
        replacement.reset();
    }
    return 7;  // the signal should have ended the process before this
}

struct HeldSignalCase {
    const char* name;
    int signalNumber;
    bool commits;
};

void PrintTo(const HeldSignalCase& c, std::ostream* out) { *out << c.name; }

class SignalWhileWritingInPlace : public testing::TestWithParam<HeldSignalCase> {};

// The signal ends the process only once the file is whole again: the new picture after Commit, the
// old one after a discard that restores it (nothing was written past the old length).
TEST_P(SignalWhileWritingInPlace, EndsTheProcessOnlyOnceTheFileIsWhole) {
    const HeldSignalCase& c = GetParam();
    const Bytes old(6000, 'o');
    Bytes written(4000, 'n');
    written.back() = 'e';
    ClosedFolderTarget target(old);
    const int ended =
        RunAndWait([&] { return WriteInPlaceAndRaise(target.Path(), written, c.signalNumber, c.commits); });
    if (ended == kCannotDrop) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(ended, -c.signalNumber) << "the child answered " << ended;
    const Bytes now = ReadFileBytes(target.Path());
    if (c.commits) {
        EXPECT_EQ(now, written);
    } else {
        // Given up midway, a file written in place keeps what was written (as documented), but no
        // signal cut it off between two writes: its length is the old one, bytes past the new ones old.
        ASSERT_EQ(now.size(), old.size());
        EXPECT_EQ(Bytes(now.begin(), now.begin() + 4000), written);
    }
    EXPECT_EQ(target.Entries(), "target.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalWhileWritingInPlace,
    testing::Values(HeldSignalCase{"SIGINT", SIGINT, true}, HeldSignalCase{"SIGTERM", SIGTERM, true},
                    HeldSignalCase{"SIGHUP", SIGHUP, true}, HeldSignalCase{"SIGINTThenGivenUp", SIGINT, false}),
    [](const testing::TestParamInfo<HeldSignalCase>& testParam) { return std::string(testParam.param.name); });

std::string handlerTarget;
volatile sig_atomic_t handlerSawLength = -1;

extern "C" void NoteTargetLength(int) {
    struct stat status {};
    handlerSawLength = stat(handlerTarget.c_str(), &status) == 0 ? static_cast<sig_atomic_t>(status.st_size) : -2;
}

// A host's own handler runs after Commit, on the whole file, and the host's mask is as it was.
TEST(SignalWhileWritingInPlace, AHostsHandlerRunsOnceTheFileIsWholeWithTheHostsMaskBack) {
    const Bytes old(6000, 'o');
    const Bytes written(4000, 'n');
    ClosedFolderTarget target(old);
    handlerTarget = target.Path();
    const int answer = RunAndWait([&] {
        if (!DropPrivileges()) return kCannotDrop;
        struct sigaction action {};
        action.sa_handler = NoteTargetLength;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGINT, &action, nullptr) != 0) return 2;
        sigset_t callers;
        sigemptyset(&callers);
        sigaddset(&callers, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &callers, nullptr);
        const sigset_t before = CurrentMask();
        auto replacement = FileReplacement::Begin(target.Path().c_str());
        if (!replacement || !replacement->WritesDirectly() || !replacement->ReserveLength(written.size())) return 3;
        if (std::fwrite(written.data(), 1, 100, replacement->Stream()) != 100) return 4;
        raise(SIGINT);
        if (handlerSawLength != -1) return 5;  // ran while the file was being written
        if (std::fwrite(written.data() + 100, 1, written.size() - 100, replacement->Stream()) != written.size() - 100)
            return 4;
        if (!replacement->Commit()) return 6;
        if (handlerSawLength != static_cast<sig_atomic_t>(written.size())) return 7;
        return SameMask(CurrentMask(), before) ? 0 : 8;
    });
    if (answer == kCannotDrop) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFileBytes(target.Path()), written);
}

// Through a temporary file the signals are not held while the picture is written: a flip of a large
// file can still be interrupted, and nothing is left of it. Nor after Commit.
TEST(SignalWhileWritingThroughATemporaryFile, IsNotHeldWhileWritingNorAfterwards) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    {
        auto replacement = FileReplacement::Begin(target.c_str());
        ASSERT_TRUE(replacement);
        ASSERT_FALSE(replacement->WritesDirectly());
        EXPECT_TRUE(NoneHeld());
        ASSERT_TRUE(replacement->ReserveLength(3));
        ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
        ASSERT_TRUE(replacement->Commit());
        EXPECT_TRUE(NoneHeld());
    }
    EXPECT_TRUE(NoneHeld());
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
}

// ---- two writers in place ------------------------------------------------------------------------

// A second writer in place waits until the first has closed the file: it never writes between the
// first one's bytes, and the file ends as one writer's whole bytes.
TEST(TwoWritersInPlace, TheSecondWaitsForTheFirst) {
    const Bytes old(3000, 'o');
    const Bytes first(5000, 'A');
    const Bytes second(2000, 'B');
    ClosedFolderTarget target(old);
    int toParent[2];
    int toFirst[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toFirst), 0);
    const pid_t firstWriter = fork();
    if (firstWriter == 0) {
        if (!DropPrivileges()) _exit(kCannotDrop);
        auto replacement = FileReplacement::Begin(target.Path().c_str());
        char go = 0;
        const char began = replacement && replacement->WritesDirectly() ? 'b' : 'x';
        if (write(toParent[1], &began, 1) != 1 || began != 'b') _exit(2);
        if (!replacement->ReserveLength(first.size())) _exit(3);
        // Half the bytes, then wait for the parent's word (the second writer is waiting by then).
        std::fwrite(first.data(), 1, first.size() / 2, replacement->Stream());
        std::fflush(replacement->Stream());
        if (read(toFirst[0], &go, 1) != 1) _exit(4);
        std::fwrite(first.data() + first.size() / 2, 1, first.size() - first.size() / 2, replacement->Stream());
        _exit(replacement->Commit() ? 0 : 5);
    }
    char began = 0;
    ASSERT_EQ(read(toParent[0], &began, 1), 1);
    if (began != 'b') {
        int status = 0;
        waitpid(firstWriter, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop)
            GTEST_SKIP() << "running as root and cannot drop privileges";
        FAIL() << "the first writer did not begin in place";
    }
    const pid_t secondWriter = fork();
    if (secondWriter == 0) {
        if (!DropPrivileges()) _exit(kCannotDrop);
        auto replacement = FileReplacement::Begin(target.Path().c_str());
        if (!replacement || !replacement->WritesDirectly() || !replacement->ReserveLength(second.size())) _exit(2);
        std::fwrite(second.data(), 1, second.size(), replacement->Stream());
        _exit(replacement->Commit() ? 0 : 3);
    }
    // The second writer has had time to begin: it must be waiting, the file holding the first's half.
    usleep(300 * 1000);
    int status = 0;
    EXPECT_EQ(waitpid(secondWriter, &status, WNOHANG), 0) << "the second writer did not wait";
    Bytes expectedMidway = old;
    std::fill(expectedMidway.begin(), expectedMidway.begin() + first.size() / 2, 'A');
    const Bytes midway = ReadFileBytes(target.Path());
    ASSERT_GE(midway.size(), old.size());  // the reservation may have grown it
    EXPECT_EQ(Bytes(midway.begin(), midway.begin() + old.size()), expectedMidway);
    ASSERT_EQ(write(toFirst[1], "g", 1), 1);
    ASSERT_EQ(waitpid(firstWriter, &status, 0), firstWriter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(secondWriter, &status, 0), secondWriter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(target.Path()), second);
    for (const int descriptor : {toParent[0], toParent[1], toFirst[0], toFirst[1]}) close(descriptor);
}

// ---- a file-size limit ---------------------------------------------------------------------------

struct SizeLimitCase {
    const char* name;
    bool inPlace;
    bool existing;
};

void PrintTo(const SizeLimitCase& c, std::ostream* out) { *out << c.name; }

class FileSizeLimit : public testing::TestWithParam<SizeLimitCase> {};

// Beyond the limit, ReserveLength refuses with EFBIG before a byte is written, SIGXFSZ at its
// default action: the process lives, the target is as it was and nothing is left beside it.
TEST_P(FileSizeLimit, ARegularFileBeyondItIsRefusedBeforeAnyByte) {
    const SizeLimitCase& c = GetParam();
    const Bytes old(100, 'o');
    std::optional<ClosedFolderTarget> closed;
    TempDir open;
    std::string target = open.File("target.bmp");
    if (c.inPlace) {
        closed.emplace(old);
        target = closed->Path();
    } else if (c.existing) {
        WriteFileBytes(target, old);
    }
    const int answer = RunAndWait([&] {
        if (c.inPlace && !DropPrivileges()) return kCannotDrop;
        if (!SetFileSizeLimit(4096)) return 2;
        auto replacement = FileReplacement::Begin(target.c_str());
        if (!replacement || replacement->WritesDirectly() != c.inPlace) return 3;
        errno = 0;
        if (replacement->ReserveLength(4097)) return 4;
        if (errno != EFBIG) return 5;
        replacement.reset();
        if (errno != EFBIG) return 6;  // discarding keeps the cause
        // Exactly at the limit is allowed.
        auto atTheLimit = FileReplacement::Begin(target.c_str());
        if (!atTheLimit || !atTheLimit->ReserveLength(4096)) return 7;
        return 0;
    });
    if (answer == kCannotDrop) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(answer, 0);
    if (c.existing || c.inPlace) {
        EXPECT_EQ(ReadFileBytes(target), old);
    } else {
        EXPECT_NE(access(target.c_str(), F_OK), 0);
    }
    EXPECT_EQ(c.inPlace ? closed->Entries() : open.ListEntries(), c.existing || c.inPlace ? "target.bmp" : "");
}

INSTANTIATE_TEST_SUITE_P(Targets, FileSizeLimit,
                         testing::Values(SizeLimitCase{"newTarget", false, false},
                                         SizeLimitCase{"existingTarget", false, true},
                                         SizeLimitCase{"writtenInPlace", true, true}),
                         [](const testing::TestParamInfo<SizeLimitCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// A regular file named through a descriptor of this process is written at its position: that is
// where the limit is counted from. A pipe has no such limit.
TEST(FileSizeLimit, ADescriptorsFileIsCountedFromWhereTheWritesBegin) {
    TempDir folder;
    const std::string log = folder.File("log");
    const int answer = RunAndWait([&] {
        if (!SetFileSizeLimit(4096)) return 2;
        const int descriptor = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (descriptor < 0 || write(descriptor, std::string(1000, 'x').data(), 1000) != 1000) return 3;
        const std::string name = "/dev/fd/" + std::to_string(descriptor);
        auto replacement = FileReplacement::Begin(name.c_str());
        if (!replacement || !replacement->WritesDirectly()) return 4;
        if (!replacement->ReserveLength(3096)) return 5;
        errno = 0;
        if (replacement->ReserveLength(3097) || errno != EFBIG) return 6;
        int channel[2];
        if (pipe(channel) != 0) return 7;
        const std::string pipeName = "/dev/fd/" + std::to_string(channel[1]);
        auto toPipe = FileReplacement::Begin(pipeName.c_str());
        return toPipe && toPipe->ReserveLength(1u << 20) ? 0 : 8;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ReadFileBytes(log).size(), 1000u);
}

// ---- extended attributes and the ACL -------------------------------------------------------------

#if defined(__linux__)

// owner rw, user nobody r, owning group nothing, mask r, others nothing: `setfacl -m u:nobody:r,g::---`
// on a 0600 file. Its mode reads 0640: the group bits are the mask.
Bytes NamedReaderAcl() {
    return AclBytes({{kUserObject, 6, kNoId},
                     {kUser, 4, kNobody},
                     {kGroupObject, 0, kNoId},
                     {kMask, 4, kNoId},
                     {kOther, 0, kNoId}});
}

bool ReplaceWith(const std::string& target, const Bytes& bytes) {
    auto replacement = FileReplacement::Begin(target.c_str());
    if (!replacement || replacement->WritesDirectly() || !replacement->ReserveLength(bytes.size())) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), replacement->Stream()) != bytes.size()) return false;
    return replacement->Commit();
}

// A 0600 file that user nobody may read by its ACL is replaced with that very ACL: the owning group
// still may not read it (its mode reads 0640 from the mask, before and after), nobody still may.
TEST(ReplacementAccess, AnAccessAclIsKeptAndTheGroupGainsNothing) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    SKIP_WITHOUT_ATTRIBUTE(target, kAccessAcl, NamedReaderAcl());
    const Bytes acl = *Attribute(target, kAccessAcl);
    ASSERT_EQ(ModeOf(target), 0640u);

    ASSERT_TRUE(ReplaceWith(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Attribute(target, kAccessAcl), std::optional<Bytes>(acl));
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

TEST(ReplacementAccess, UserAttributesAreKept) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    const Bytes note{'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    SKIP_WITHOUT_ATTRIBUTE(target, "user.note", note);
    ASSERT_TRUE(SetAttribute(target, "user.empty", Bytes{}));

    ASSERT_TRUE(ReplaceWith(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(Attribute(target, "user.note"), std::optional<Bytes>(note));
    EXPECT_EQ(Attribute(target, "user.empty"), std::optional<Bytes>(Bytes{}));
}

// A folder's default ACL gives a new file an access ACL; a replacement of a file that had none does
// not keep it: readers the target did not have would gain it.
TEST(ReplacementAccess, AnAclFromTheFoldersDefaultIsNotAddedToATargetWithout) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const Bytes folderDefault = AclBytes({{kUserObject, 7, kNoId},
                                          {kUser, 7, kNobody},
                                          {kGroupObject, 5, kNoId},
                                          {kMask, 7, kNoId},
                                          {kOther, 5, kNoId}});
    SKIP_WITHOUT_ATTRIBUTE(folder.Path(), "system.posix_acl_default", folderDefault);

    ASSERT_TRUE(ReplaceWith(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_FALSE(Attribute(target, kAccessAcl).has_value()) << "user nobody may now read the replacement";
}

// An attribute the target has and the caller may not give (a security.* attribute without
// CAP_SYS_ADMIN): the replacement fails with that error, the target stays as it was and nothing is
// left beside it.
TEST(ReplacementAccess, AnAttributeThatCannotBeGivenFailsTheReplacement) {
    if (geteuid() != 0) GTEST_SKIP() << "setting a security.* attribute needs root";
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    SKIP_WITHOUT_ATTRIBUTE(target, "security.corvane-test", (Bytes{'x'}));
    const int answer = RunAndWait([&] {
        if (!DropPrivileges()) return kCannotDrop;
        auto replacement = FileReplacement::Begin(target.c_str());
        if (!replacement || replacement->WritesDirectly() || !replacement->ReserveLength(3)) return 2;
        std::fputs("new", replacement->Stream());
        errno = 0;
        if (replacement->Commit()) return 3;
        return errno;
    });
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    if (answer == kCannotDrop) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(answer, EPERM) << std::strerror(answer);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

#endif  // defined(__linux__)

}  // namespace CORVANE_TEST_FILE
