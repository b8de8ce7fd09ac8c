/*
 * Runs the tool through sh on a new pseudo-terminal 24 rows high and `columns` wide, and gathers
 * all the terminal shows as standard output. The parent reads the master side to its end, closes
 * it, then reaps the child, so the exit code is taken only once the transcript is complete.
 */
#include "terminal_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <pty.h>

namespace testing_support {

namespace {

// Reads what the terminal shows until the child side is closed (the master then reads EIO).
std::string ReadTranscript(int master) {
    std::string transcript;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            transcript.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return transcript;
        }
    }
}

}  // namespace

ToolRun RunToolInTerminal(const TempDir& folder, const std::string& arguments, unsigned short columns,
                          const std::string& prefix) {
    const std::string command = "cd " + Quote(folder.Path()) + " && " + prefix + ToolCommand() + " " + arguments;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    ToolRun run;
    if (child < 0) return run;
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit ends the forked copy without running the test
        // process's exit handlers.
        _exit(127);
    }
    run.standardOutput = ReadTranscript(master);
    close(master);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testing_support
