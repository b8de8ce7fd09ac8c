#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace testing_support {

// The unprivileged user and group a test's child process may become.
constexpr uid_t kNobody = 65534;

// How a child process is set up before it does its work.
struct ChildSetup {
    // Ignore SIGXFSZ, so that a write beyond a file-size limit fails instead of ending the child.
    bool survivesFileSizeLimit = false;
    // Run as the unprivileged user nobody when the test runs as root, so that permission bits
    // apply to the child; a child that is not root already keeps its user.
    bool withoutPrivileges = false;
    // The groups of user nobody, when the child becomes nobody: its group, and the others it is a
    // member of.
    gid_t group = 65534;
    std::vector<gid_t> supplementaryGroups{};

    static ChildSetup ForFileSizeLimits() { return ChildSetup{true, false}; }
    static ChildSetup WithoutPrivileges() { return ChildSetup{false, true}; }
    static ChildSetup AsNobodyInGroups(gid_t group, std::vector<gid_t> supplementaryGroups) {
        return ChildSetup{false, true, group, std::move(supplementaryGroups)};
    }
};

// What a child answers when it could not be set up as asked.
inline constexpr int kChildSetupFailed = -1000000;

// Runs `work` in a forked child set up as asked and answers what `work` returned, or
// kChildSetupFailed; nothing when the child ended without answering (a crash, say).
std::optional<int> RunInChild(const ChildSetup& setup, const std::function<int()>& work);

// Sets how large the calling process may make a file, at most its hard limit. Only the soft limit
// moves, so a later call may raise it again (RLIM_INFINITY: as far as allowed); false when the
// system refuses.
bool SetFileSizeLimit(rlim_t bytes);

}  // namespace testing_support
