// Who may read what bmpflip writes: a file flipped in place by a user who is not root keeps its
// group where the user is a member of it and otherwise gives no group access; a new output is what
// a plain create makes in its folder, under the folder's default ACL.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "acl_attributes.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr gid_t kStaff = 50;
constexpr gid_t kUsers = 100;

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Ownership OwnershipOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return Ownership{0, 0, 0};
    return Ownership{status.st_uid, status.st_gid, status.st_mode & 07777};
}

// The sample flipped by root into `folder`, to compare with what the user's flip wrote.
Bytes FlippedByRoot(const TempDir& folder) {
    const std::string flipped = folder.File("flipped-by-root.bmp");
    const ToolRun run = RunTool(folder, Quote(Rgb24Sample()) + " " + Quote(flipped));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    Bytes bytes = ReadFileBytes(flipped);
    std::remove(flipped.c_str());
    return bytes;
}

struct InPlaceCase {
    const char* name;
    const char* groups;  // setpriv's words for the user's groups besides users
    mode_t mode;         // of the file, nobody's and staff's
    Ownership flipped;
};

void PrintTo(const InPlaceCase& c, std::ostream* out) { *out << c.name; }

class FlippedInPlaceByAUser : public testing::TestWithParam<InPlaceCase> {};

// setpriv --reuid=nobody --regid=users [--groups=staff] bmpflip --in-place f.bmp
TEST_P(FlippedInPlaceByAUser, KeepsItsGroupOnlyWhereTheUserIsAMemberAndOtherwiseGivesItToNoGroup) {
    const InPlaceCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "running bmpflip as nobody in chosen groups needs root";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    TempDir folder;
    const Bytes expected = FlippedByRoot(folder);
    const std::string picture = folder.File("f.bmp");
    WriteFileBytes(picture, ReadFileBytes(Rgb24Sample()));
    ASSERT_EQ(chown(picture.c_str(), kNobody, kStaff), 0);
    ASSERT_EQ(chmod(picture.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

    const std::string asUser =
        "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kUsers) + " " + c.groups + " ";
    const ToolRun run = RunTool(folder, "--in-place " + Quote(picture), asUser);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(ReadFileBytes(picture), expected);
    const Ownership now = OwnershipOf(picture);
    EXPECT_EQ(now.owner, c.flipped.owner);
    EXPECT_EQ(now.group, c.flipped.group);
    EXPECT_EQ(now.mode, c.flipped.mode) << std::oct << now.mode;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlippedInPlaceByAUser,
    testing::Values(InPlaceCase{"memberOfTheGroup", "--groups=50", 0640, {kNobody, kStaff, 0640}},
                    InPlaceCase{"notAMemberGroupMayRead", "--clear-groups", 0640, {kNobody, kUsers, 0600}},
                    InPlaceCase{"notAMemberOthersMayRead", "--clear-groups", 0604, {kNobody, kUsers, 0600}}),
    [](const testing::TestParamInfo<InPlaceCase>& testParam) { return std::string(testParam.param.name); });

#if defined(__linux__)

// setfacl -m d:u::rw,d:g::---,d:o::---,d:m::r . under umask 022: the output gets what touch gives a
// file there, no read for the others.
TEST(NewOutputUnderADefaultAcl, IsWhatAPlainCreateMakes) {
    TempDir folder;
    SKIP_WITHOUT_ATTRIBUTE(
        folder.Path(), kDefaultAcl,
        AclBytes({{kUserObject, 6, kNoId}, {kGroupObject, 0, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}}));
    const std::string plain = folder.File("plain.bmp");
    const std::string output = folder.File("t.bmp");
    const ToolRun run =
        RunTool(folder, Quote(Rgb24Sample()) + " " + Quote(output), "umask 022; : >" + Quote(plain) + "; ");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const Ownership made = OwnershipOf(output);
    EXPECT_EQ(made.mode, 0640u) << std::oct << made.mode;
    EXPECT_EQ(made.mode, OwnershipOf(plain).mode);
    EXPECT_EQ(Attribute(output, kAccessAcl), Attribute(plain, kAccessAcl));
    EXPECT_TRUE(Attribute(output, kAccessAcl).has_value());
}

#endif  // defined(__linux__)

}  // namespace CORVANE_TEST_FILE
