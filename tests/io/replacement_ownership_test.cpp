// Who may reach a replaced or newly made file: a caller that is not root keeps the target's group
// where it is a member of it, and where it is not, no other group and nobody outside gains access;
// a new file is what a plain create makes in its folder, default ACL and umask included. The
// replacing runs as user nobody in chosen groups, which needs the tests to run as root.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "acl_attributes.h"
#include "bmp_builder.h"
#include "child_process.h"
#include "file_replacement.h"
#include "scoped_umask.h"
#include "temp_dir.h"
#include "test_file_scope.h"

using corvane::FileReplacement;
using namespace testing_support;

namespace CORVANE_TEST_FILE {

constexpr uid_t kRoot = 0;
constexpr uid_t kDaemon = 1;
constexpr gid_t kStaff = 50;
constexpr gid_t kUsers = 100;
constexpr gid_t kNoFolderGroup = static_cast<gid_t>(-1);

struct Access {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

bool operator==(const Access& first, const Access& second) {
    return first.owner == second.owner && first.group == second.group && first.mode == second.mode;
}

std::ostream& operator<<(std::ostream& out, const Access& access) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(access.mode));
    return out << access.owner << ":" << access.group << " " << mode;
}

Access AccessOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return Access{0, 0, 0};
    return Access{status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Answers 1 when `target` was replaced by "new" through a temporary file, 0 otherwise.
int ReplaceWithNew(const std::string& target) {
    auto replacement = FileReplacement::Begin(target.c_str());
    if (!replacement || replacement->WritesDirectly() || !replacement->ReserveLength(3)) return 0;
    return std::fputs("new", replacement->Stream()) >= 0 && replacement->Commit() ? 1 : 0;
}

// The target "old" in a folder anyone may add files to (of group `folderGroup` with the
// set-group-ID bit, when given), with the owner, group and mode given.
std::string MakeTarget(const TempDir& folder, const Access& access, gid_t folderGroup) {
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    const bool made = chown(target.c_str(), access.owner, access.group) == 0 &&
                      chmod(target.c_str(), access.mode) == 0 &&
                      (folderGroup == kNoFolderGroup || chown(folder.Path().c_str(), kRoot, folderGroup) == 0) &&
                      chmod(folder.Path().c_str(), folderGroup == kNoFolderGroup ? 0777 : 02777) == 0;
    return made ? target : std::string();
}

// ---- the owner and group of a replaced file ------------------------------------------------------

struct OwnershipCase {
    const char* name;
    Access target;
    gid_t folderGroup;  // a set-group-ID folder's group, or kNoFolderGroup
    bool asRoot;        // replaced by root rather than by nobody in the groups below
    gid_t callerGroup;
    std::vector<gid_t> callerOtherGroups;
    Access replaced;
};

void PrintTo(const OwnershipCase& c, std::ostream* out) { *out << c.name; }

class ReplacedOwnership : public testing::TestWithParam<OwnershipCase> {};

TEST_P(ReplacedOwnership, NobodyGainsAccessThroughWhatCouldNotBeKept) {
    const OwnershipCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving files away and running as nobody in chosen groups needs root";
    TempDir folder;
    const std::string target = MakeTarget(folder, c.target, c.folderGroup);
    ASSERT_FALSE(target.empty());
    const ChildSetup setup = c.asRoot ? ChildSetup{} : ChildSetup::AsNobodyInGroups(c.callerGroup, c.callerOtherGroups);
    const std::optional<int> replaced = RunInChild(setup, [&] { return ReplaceWithNew(target); });
    ASSERT_TRUE(replaced.has_value());
    ASSERT_NE(*replaced, kChildSetupFailed) << "cannot run as nobody in the groups asked for";
    EXPECT_EQ(*replaced, 1);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(AccessOf(target), c.replaced);
    EXPECT_EQ(folder.ListEntries(), "target.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedOwnership,
    testing::Values(
        // setpriv --reuid=nobody --regid=users --groups=staff: the group is the caller's to set.
        OwnershipCase{"groupTheCallerIsIn",
                      {kNobody, kStaff, 0640},
                      kNoFolderGroup,
                      false,
                      kUsers,
                      {kStaff},
                      {kNobody, kStaff, 0640}},
        // Outside staff, the file would fall to users with staff's bits: the group gets nothing.
        OwnershipCase{"groupTheCallerIsNotIn",
                      {kNobody, kStaff, 0640},
                      kNoFolderGroup,
                      false,
                      kUsers,
                      {},
                      {kNobody, kUsers, 0600}},
        // Staff, kept out by its group bits, would read through the others' bits.
        OwnershipCase{"groupKeptOutButOthersMayRead",
                      {kNobody, kStaff, 0604},
                      kNoFolderGroup,
                      false,
                      kUsers,
                      {},
                      {kNobody, kUsers, 0600}},
        OwnershipCase{"setGroupIdOfAGroupNotKept",
                      {kNobody, kStaff, 02640},
                      kNoFolderGroup,
                      false,
                      kUsers,
                      {},
                      {kNobody, kUsers, 0600}},
        // Another user's file the caller may write through its group: the caller owns the
        // replacement, and the old owner, now one of the group or the others, gets no more than
        // the owner's bits gave it.
        OwnershipCase{
            "anotherUsersFile", {kDaemon, kUsers, 0664}, kNoFolderGroup, false, kUsers, {}, {kNobody, kUsers, 0664}},
        OwnershipCase{"anotherUserWithLessThanItsGroup",
                      {kDaemon, kUsers, 0464},
                      kNoFolderGroup,
                      false,
                      kUsers,
                      {},
                      {kNobody, kUsers, 0444}},
        // A set-group-ID folder gives the replacement its group, whether the caller is in it or not.
        OwnershipCase{"setGroupIdFolderOfTheTargetsGroup",
                      {kNobody, kStaff, 0640},
                      kStaff,
                      false,
                      kUsers,
                      {},
                      {kNobody, kStaff, 0640}},
        OwnershipCase{"setGroupIdFolderTargetInTheCallersGroup",
                      {kNobody, kUsers, 0640},
                      kStaff,
                      false,
                      kUsers,
                      {},
                      {kNobody, kUsers, 0640}},
        OwnershipCase{"setGroupIdFolderTargetInAGroupTheCallerIsNotIn",
                      {kNobody, kRoot, 0644},
                      kStaff,
                      false,
                      kUsers,
                      {},
                      {kNobody, kStaff, 0600}},
        // Root gives the replacement away whole, as before.
        OwnershipCase{"root", {kDaemon, kStaff, 0640}, kNoFolderGroup, true, kRoot, {}, {kDaemon, kStaff, 0640}}),
    [](const testing::TestParamInfo<OwnershipCase>& testParam) { return std::string(testParam.param.name); });

#if defined(__linux__)

// ---- a replaced file's access ACL ----------------------------------------------------------------

// owner rw, user daemon r, the owning group r, mask r, others `others`.
Bytes ReadersAcl(std::uint16_t others) {
    return AclBytes({{kUserObject, 6, kNoId},
                     {kUser, 4, kDaemon},
                     {kGroupObject, 4, kNoId},
                     {kMask, 4, kNoId},
                     {kOther, others, kNoId}});
}

struct AclCase {
    const char* name;
    std::vector<gid_t> callerOtherGroups;
    Bytes replacedAcl;
    Access replaced;
};

void PrintTo(const AclCase& c, std::ostream* out) { *out << c.name; }

class ReplacedAcl : public testing::TestWithParam<AclCase> {};

// staff's file with an ACL that lets user daemon, staff and everyone read it, replaced by nobody.
// Where staff cannot be kept, user daemon still may read, under the same mask, but the group that
// now owns the file may not, nor anyone else.
TEST_P(ReplacedAcl, NamedEntriesStayAndAGroupNotKeptGetsNothing) {
    const AclCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving files away and running as nobody in chosen groups needs root";
    TempDir folder;
    const std::string target = MakeTarget(folder, {kNobody, kStaff, 0644}, kNoFolderGroup);
    ASSERT_FALSE(target.empty());
    SKIP_WITHOUT_ATTRIBUTE(target, kAccessAcl, ReadersAcl(4));
    const std::optional<int> replaced =
        RunInChild(ChildSetup::AsNobodyInGroups(kUsers, c.callerOtherGroups), [&] { return ReplaceWithNew(target); });
    ASSERT_TRUE(replaced.has_value());
    ASSERT_NE(*replaced, kChildSetupFailed) << "cannot run as nobody in the groups asked for";
    EXPECT_EQ(*replaced, 1);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(Attribute(target, kAccessAcl), std::optional<Bytes>(c.replacedAcl));
    EXPECT_EQ(AccessOf(target), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedAcl,
                         testing::Values(AclCase{"groupKept", {kStaff}, ReadersAcl(4), {kNobody, kStaff, 0644}},
                                         AclCase{"groupNotKept",
                                                 {},
                                                 AclBytes({{kUserObject, 6, kNoId},
                                                           {kUser, 4, kDaemon},
                                                           {kGroupObject, 0, kNoId},
                                                           {kMask, 4, kNoId},
                                                           {kOther, 0, kNoId}}),
                                                 {kNobody, kUsers, 0640}}),
                         [](const testing::TestParamInfo<AclCase>& testParam) {
                             return std::string(testParam.param.name);
                         });

// ---- a new file under a folder's default ACL -----------------------------------------------------

struct DefaultAclCase {
    const char* name;
    Bytes folderDefault;
    mode_t plainMode;  // what a plain create gets, for the record
};

void PrintTo(const DefaultAclCase& c, std::ostream* out) { *out << c.name; }

class NewFileUnderADefaultAcl : public testing::TestWithParam<DefaultAclCase> {};

// The new file has the mode and the ACL that open(O_CREAT | O_EXCL, 0666) gives a file in the same
// folder under the same umask, from its creation on: the default ACL, not the umask, decides.
TEST_P(NewFileUnderADefaultAcl, IsWhatAPlainCreateMakes) {
    const DefaultAclCase& c = GetParam();
    TempDir folder;
    SKIP_WITHOUT_ATTRIBUTE(folder.Path(), kDefaultAcl, c.folderDefault);
    const ScopedUmask mask(022);
    const std::string plain = folder.File("plain.bmp");
    const int plainDescriptor = open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(plainDescriptor, 0);
    close(plainDescriptor);
    ASSERT_EQ(AccessOf(plain).mode, c.plainMode);

    const std::string target = folder.File("target.bmp");
    auto replacement = FileReplacement::Begin(target.c_str());
    ASSERT_TRUE(replacement);
    ASSERT_FALSE(replacement->WritesDirectly());
    struct stat written {};
    ASSERT_EQ(fstat(fileno(replacement->Stream()), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, c.plainMode);
    ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
    ASSERT_TRUE(replacement->Commit());

    EXPECT_EQ(AccessOf(target), AccessOf(plain));
    EXPECT_EQ(Attribute(target, kAccessAcl), Attribute(plain, kAccessAcl));
    EXPECT_EQ(folder.ListEntries(), "plain.bmp target.bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewFileUnderADefaultAcl,
    testing::Values(
        // setfacl -m d:u::rw,d:g::---,d:o::---,d:m::r: under umask 022 the others still get nothing.
        DefaultAclCase{
            "ownerAlone",
            AclBytes({{kUserObject, 6, kNoId}, {kGroupObject, 0, kNoId}, {kMask, 4, kNoId}, {kOther, 0, kNoId}}), 0640},
        // A named user and a group that may write: the umask would have taken the group's write.
        DefaultAclCase{"namedUserAndWritingGroup",
                       AclBytes({{kUserObject, 7, kNoId},
                                 {kUser, 6, kDaemon},
                                 {kGroupObject, 6, kNoId},
                                 {kMask, 6, kNoId},
                                 {kOther, 4, kNoId}}),
                       0664}),
    [](const testing::TestParamInfo<DefaultAclCase>& testParam) { return std::string(testParam.param.name); });

// An existing file's replacement gets nothing from the folder's default ACL while it is written: its
// bytes are its owner's alone (the mask shuts out the named user) until it has the target's access.
TEST(NewFileUnderADefaultAcl, AnExistingTargetsReplacementStaysTheOwnersWhileWritten) {
    TempDir folder;
    const std::string target = folder.File("target.bmp");
    WriteFileBytes(target, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    SKIP_WITHOUT_ATTRIBUTE(folder.Path(), kDefaultAcl,
                           AclBytes({{kUserObject, 7, kNoId},
                                     {kUser, 6, kDaemon},
                                     {kGroupObject, 6, kNoId},
                                     {kMask, 6, kNoId},
                                     {kOther, 4, kNoId}}));
    auto replacement = FileReplacement::Begin(target.c_str());
    ASSERT_TRUE(replacement);
    struct stat written {};
    ASSERT_EQ(fstat(fileno(replacement->Stream()), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    ASSERT_GE(std::fputs("new", replacement->Stream()), 0);
    ASSERT_TRUE(replacement->Commit());
    EXPECT_EQ(AccessOf(target).mode, 0600u);
    EXPECT_FALSE(Attribute(target, kAccessAcl).has_value());
}

#endif  // defined(__linux__)

}  // namespace CORVANE_TEST_FILE
