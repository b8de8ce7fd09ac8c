/*
 * Runs a test's work in a forked child and carries its int result back to the parent through a
 * pipe. Before the work, the child may ignore SIGXFSZ and, when running as root, drop to user
 * nobody, as its ChildSetup asks. The parent reads the four answer bytes, then reaps the child.
 * SetFileSizeLimit changes only the calling process's soft file-size limit.
 */
#include "child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace testing_support {

namespace {

// The order is needed: setgroups and setgid run while still root, because after setuid(kNobody)
// the process could no longer change its groups. Any failed step makes the child answer
// kChildSetupFailed instead of running the work.
bool SetUpChild(const ChildSetup& setup) {
    if (setup.survivesFileSizeLimit && std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return false;
    if (setup.withoutPrivileges && geteuid() == 0) {
        const std::vector<gid_t>& groups = setup.supplementaryGroups;
        // An empty group list passes a null pointer with size 0, so the child keeps no
        // supplementary groups.
        if (setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) != 0 || setgid(setup.group) != 0 ||
            setuid(kNobody) != 0)
            return false;
    }
    return true;
}

bool WriteAll(int descriptor, const void* data, std::size_t size) {
    // A short or failed write counts as failure, so the child exits with 1 and the parent receives
    // no answer.
    return write(descriptor, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

bool SetFileSizeLimit(rlim_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    // The soft limit is clamped to the hard limit, which setrlimit would otherwise refuse.
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

std::optional<int> RunInChild(const ChildSetup& setup, const std::function<int()>& work) {
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    // When fork fails it returns -1 and the code takes the parent path; the child > 0 checks then
    // skip the read and the wait, and the call answers nothing.
    if (child == 0) {
        close(channel[0]);
        const int answer = SetUpChild(setup) ? work() : kChildSetupFailed;
        _exit(WriteAll(channel[1], &answer, sizeof answer) ? 0 : 1);
    }
    // The parent closes its write end, so that read sees end of file, rather than waiting, when
    // the child ends without writing.
    close(channel[1]);
    int answer = 0;
    const bool answered = child > 0 && read(channel[0], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    close(channel[0]);
    int status = 0;
    // The exit status is not looked at: only whether a whole answer arrived decides the result.
    if (child > 0) waitpid(child, &status, 0);
    if (!answered) return std::nullopt;
    return answer;
}

}  // namespace testing_support
