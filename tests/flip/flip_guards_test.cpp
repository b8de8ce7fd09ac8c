// A flip's output under what a host may bring along: a file-size limit with SIGXFSZ at its default
// action (the flip answers 333 and lives), a second flip writing the same file in place at the same
// time (each file ends as one flip's whole picture), and a target whose ACL and extended attributes
// say who may read it (kept, or the flip fails). POSIX: forked children, another user, rlimits.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <corvane/flip.h>

#include "CorvaneBMPFlip.h"
#include "acl_attributes.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "file_mode.h"
#include "flip_helpers.h"
#include "random_bmp.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr int kCannotDrop = 77;

// As user nobody when the tests run as root, so that a closed folder's permission bits apply.
bool DropPrivileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

std::string Picture(const std::string& name) { return TestDataPath("bmpsuite/good/" + name); }

// The bytes a flip of `input` writes, made in a folder of their own.
Bytes FlippedBytes(const std::string& input, int direction) {
    TempDir folder;
    const std::string output = folder.File("flipped.bmp");
    EXPECT_EQ(FlipPaths(input, output, direction), FlipFinished);
    return ReadFileBytes(output);
}

// ---- a file-size limit, SIGXFSZ at its default action --------------------------------------------

struct SizeLimitCase {
    const char* name;
    bool targetExists;
    bool sameFile;      // the input flipped onto itself
    bool closedFolder;  // the folder takes no file from the caller: written in place
};

void PrintTo(const SizeLimitCase& c, std::ostream* out) { *out << c.name; }

class FlipUnderAFileSizeLimit : public testing::TestWithParam<SizeLimitCase> {};

// What the child found: 0 when BMPFlip answered 333 and FlipFile failed the output with EFBIG and
// the system's words for it.
int FlipBothWays(const std::string& input, const std::string& output, bool asNobody, rlim_t limit) {
    if (asNobody && !DropPrivileges()) return kCannotDrop;
    if (!SetFileSizeLimit(limit)) return kChildSetupFailed;
    const int answer = FlipPaths(input, output, FlipVertical);
    if (answer != FlipSaveFailed) return answer;
    const corvane::FlipResult result =
        corvane::FlipFile(input.c_str(), output.c_str(), corvane::FlipDirection::LeftToRight);
    if (result.outcome != corvane::FlipOutcome::OutputFailed) return 1;
    if (result.systemError != EFBIG) return 2;
    if (result.reason != std::generic_category().message(EFBIG)) return 3;
    return 0;
}

// The output's whole length is checked against the limit before a byte is written, on every way a
// flip writes: through a temporary file (unnamed or named), in place, from the stored rows or
// through the pixel grid. Nothing is left behind and the target keeps its bytes.
TEST_P(FlipUnderAFileSizeLimit, Answers333BeforeAnyByteAndTheHostLives) {
    const SizeLimitCase& c = GetParam();
    TempDir folder;
    const std::string input = c.sameFile ? folder.File("picture.bmp") : folder.File("input.bmp");
    std::filesystem::copy_file(Picture("rgb24.bmp"), input);
    const std::string output = c.sameFile ? input : folder.File("output.bmp");
    const Bytes old = c.sameFile ? ReadFileBytes(input) : Bytes(100, 'o');
    if (c.targetExists && !c.sameFile) WriteFileBytes(output, old);
    if (c.targetExists) {
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
    }
    const std::string before = folder.ListEntries();
    if (c.closedFolder) {
        ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    }
    const rlim_t limit = FlippedBytes(Picture("rgb24.bmp"), FlipVertical).size() / 2;

    // SIGXFSZ at its default action: a write past the limit would end the child.
    const std::optional<int> answer =
        RunInChild(ChildSetup{}, [&] { return FlipBothWays(input, output, c.closedFolder, limit); });
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_TRUE(answer.has_value()) << "the flip ended the process (SIGXFSZ)";
    if (*answer == kCannotDrop) GTEST_SKIP() << "running as root and cannot drop privileges";
    EXPECT_EQ(*answer, 0);
    if (c.targetExists) {
        EXPECT_EQ(ReadFileBytes(output), old);
    } else {
        EXPECT_NE(access(output.c_str(), F_OK), 0);
    }
    EXPECT_EQ(folder.ListEntries(), before);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FlipUnderAFileSizeLimit,
                         testing::Values(SizeLimitCase{"newTarget", false, false, false},
                                         SizeLimitCase{"existingTarget", true, false, false},
                                         SizeLimitCase{"sameFileThroughATemporary", true, true, false},
                                         SizeLimitCase{"writtenInPlaceFromStoredRows", true, false, true},
                                         SizeLimitCase{"sameFileInPlaceThroughTheGrid", true, true, true}),
                         [](const testing::TestParamInfo<SizeLimitCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// ---- two flips writing one file in place at once -------------------------------------------------

// Starts a child that waits for the word on `go`, then flips `input` into `output` as nobody and
// exits 0 for 999 (1 for any other answer, kCannotDrop when it could not become nobody).
pid_t StartFlip(int go, const std::string& input, const std::string& output) {
    const pid_t child = fork();
    if (child != 0) return child;
    if (!DropPrivileges()) _exit(kCannotDrop);
    char word = 0;
    if (read(go, &word, 1) != 1) _exit(2);
    _exit(FlipPaths(input, output, FlipVertical) == FlipFinished ? 0 : 1);
}

int ExitStatusOf(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two flips of different pictures into one file written in place (its folder takes no file from
// the caller), started together, fifty times: both answer 999, and the file is one of the two
// flipped pictures whole, never a mix of both.
TEST(TwoFlipsInPlace, EachFileEndsAsOneFlipsWholePicture) {
    TempDir folder;
    const std::string first = folder.File("first.bmp");
    const std::string second = folder.File("second.bmp");
    std::mt19937 random(2024);
    WriteFileBytes(first, RandomBmpFile(random, BmpShape{24, 301, 211}));
    WriteFileBytes(second, RandomBmpFile(random, BmpShape{24, 280, 240}));
    const Bytes firstFlipped = FlippedBytes(first, FlipVertical);
    const Bytes secondFlipped = FlippedBytes(second, FlipVertical);
    const std::string target = folder.File("target.bmp");
    const Bytes old(1000, 'o');
    WriteFileBytes(target, old);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    int mixed = 0;
    for (int round = 0; round < 50; ++round) {
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t one = StartFlip(go[0], first, target);
        const pid_t other = StartFlip(go[0], second, target);
        close(go[0]);
        ASSERT_EQ(write(go[1], "gg", 2), 2);
        close(go[1]);
        const int oneEnded = ExitStatusOf(one);
        const int otherEnded = ExitStatusOf(other);
        if (oneEnded == kCannotDrop || otherEnded == kCannotDrop) {
            chmod(folder.Path().c_str(), 0755);
            GTEST_SKIP() << "running as root and cannot drop privileges";
        }
        EXPECT_EQ(oneEnded, 0) << "round " << round;
        EXPECT_EQ(otherEnded, 0) << "round " << round;
        const Bytes now = ReadFileBytes(target);
        if (now != firstFlipped && now != secondFlipped) ++mixed;
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(mixed, 0) << "rounds that left neither picture whole";
    EXPECT_EQ(folder.ListEntries(), "first.bmp second.bmp target.bmp");
}

// ---- who may read the target ---------------------------------------------------------------------

#if defined(__linux__)

// `setfacl -m u:nobody:r,g::---` on a 0600 file: owner rw, user nobody r, owning group nothing,
// mask r, others nothing. The file's mode then reads 0640, its group bits being the mask.
Bytes NamedReaderAcl() {
    return AclBytes(
        {{kUserObject, 6, kNoId}, {kUser, 4, 65534}, {kGroupObject, 0, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}});
}

// The flipped picture replaces a target that user nobody may read by its ACL while its owning group
// may not, and that carries a note: the replacement has the same ACL (the group gains nothing, the
// mode still reads 0640) and the note.
TEST(FlipTargetAccess, TheTargetsAclAndAttributesAreKept) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes(100, 'o'));
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    SKIP_WITHOUT_ATTRIBUTE(target, kAccessAcl, NamedReaderAcl());
    SKIP_WITHOUT_ATTRIBUTE(target, "user.note", (Bytes{'m', 'i', 'n', 'e'}));
    const std::optional<Bytes> acl = Attribute(target, kAccessAcl);
    ASSERT_EQ(ModeOf(target), 0640u);

    ASSERT_EQ(FlipPaths(Picture("rgb24.bmp"), target, FlipVertical), FlipFinished);
    EXPECT_EQ(ReadFileBytes(target), FlippedBytes(Picture("rgb24.bmp"), FlipVertical));
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Attribute(target, kAccessAcl), acl);
    EXPECT_EQ(Attribute(target, "user.note"), std::optional<Bytes>(Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

// An attribute the caller may not give the replacement (security.*, without CAP_SYS_ADMIN): the flip
// answers 333 with the system's reason, and the target stays as it was.
TEST(FlipTargetAccess, AnAttributeThatCannotBeGivenFailsTheFlipAndKeepsTheTarget) {
    if (geteuid() != 0) GTEST_SKIP() << "setting a security.* attribute needs root";
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    const Bytes old(100, 'o');
    WriteFileBytes(target, old);
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    if (!SetAttribute(target, "security.corvane-test", Bytes{'x'}))
        GTEST_SKIP() << "the file system of " << target << " keeps no security.corvane-test: " << std::strerror(errno);
    const std::string input = Picture("rgb24.bmp");
    const std::optional<int> answer = RunInChild(ChildSetup::WithoutPrivileges(), [&] {
        if (FlipPaths(input, target, FlipVertical) != FlipSaveFailed) return 1;
        const corvane::FlipResult result =
            corvane::FlipFile(input.c_str(), target.c_str(), corvane::FlipDirection::TopToBottom);
        if (result.outcome != corvane::FlipOutcome::OutputFailed) return 2;
        if (result.reason != std::generic_category().message(EPERM)) return 3;
        return 0;
    });
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_TRUE(answer.has_value());
    if (*answer == kChildSetupFailed) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(*answer, 0);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

#endif  // defined(__linux__)

}  // namespace CORVANE_TEST_FILE
