/*
 * Builds shell command lines for bmpflip and runs them with std::system, gathering the exit status
 * and streams through files in the test's folder. Quote turns any text into one shell word.
 * ToolCommand puts the launcher, if any, before the quoted tool path. RunTool joins the prefix,
 * the command, the arguments and the redirections, then reads and deletes each capture file it
 * made.
 */
#include "tool_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bmp_builder.h"

namespace testing_support {

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // Each single quote ends the quoted word, adds an escaped quote and opens a new one: it's
    // becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ToolCommand() {
    const std::string launcher = BMPFLIP_TOOL_LAUNCHER;
    return (launcher.empty() ? "" : launcher + " ") + Quote(BMPFLIP_TOOL_PATH);
}

ToolRun RunTool(const TempDir& folder, const std::string& arguments, const std::string& prefix,
                const std::string& standardOutputPath) {
    const std::string out = standardOutputPath.empty() ? folder.File("stdout.txt") : standardOutputPath;
    const std::string err = folder.File("stderr.txt");
    const std::string command = prefix + ToolCommand() + " " + arguments + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    ToolRun run;
    // A shell that did not exit normally, for example one killed by a signal, is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes errBytes = ReadFileBytes(err);
    run.standardError.assign(errBytes.begin(), errBytes.end());
    std::filesystem::remove(err);
    // An output file the caller named is neither read nor removed: the caller reads it.
    if (standardOutputPath.empty()) {
        const Bytes outBytes = ReadFileBytes(out);
        run.standardOutput.assign(outBytes.begin(), outBytes.end());
        std::filesystem::remove(out);
    }
    return run;
}

std::string SuiteFile(const std::string& name) { return TestDataPath("bmpsuite/" + name); }

std::string AsUnprivilegedUser() { return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

}  // namespace testing_support
