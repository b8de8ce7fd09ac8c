// Streams as bmpflip's input and output: a stream is judged by its headers before anything is
// copied, only the picture is taken from it, standard output is written where and when the shell
// put it, and temporary files never outlive the tool, not even when a signal ends it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "temp_dir.h"
#include "test_file_scope.h"
#include "tool_runner.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

// The bmpflip command as one shell variable expands it, unquoted: "$T" may then follow `env` or
// `timeout`. (The build folder's path has no spaces.)
std::string UnquotedToolCommand() {
    const std::string launcher = BMPFLIP_TOOL_LAUNCHER;
    return launcher.empty() ? std::string(BMPFLIP_TOOL_PATH) : launcher + " " + BMPFLIP_TOOL_PATH;
}

struct ScriptRun {
    int exitCode = -1;
    std::string standardError;
};

// Runs `script` with the POSIX shell in `folder`, where "$T" is the bmpflip command and TMPDIR the
// folder `temporary`.
ScriptRun RunScript(const TempDir& folder, const std::string& temporary, const std::string& script) {
    const std::string err = folder.File("stderr.txt");
    const std::string command = "cd " + Quote(folder.Path()) + " && export TMPDIR=" + Quote(temporary) +
                                " T=" + Quote(UnquotedToolCommand()) + " && { " + script + "\n} 2>" + Quote(err);
    const int status = std::system(command.c_str());
    ScriptRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes errBytes = ReadFileBytes(err);
    run.standardError.assign(errBytes.begin(), errBytes.end());
    std::filesystem::remove(err);
    return run;
}

// The headers of a picture of `width` x `height` at 24 bits, and none of its rows.
Bytes HeadersOnly(std::int32_t width, std::int32_t height) {
    BmpFields fields;
    fields.width = width;
    fields.height = height;
    return BuildBmp(fields, {});
}

// Whatever the stream holds after headers that refuse the picture, nothing is copied: the tool
// answers at once (an endless stream would otherwise fill the disk) and needs no temporary folder.
TEST(BmpflipStreams, WhatTheHeadersRefuseIsRefusedBeforeAnythingIsCopied) {
    TempDir folder;
    TempDir temporary;
    // Its mirror would take 4,800,000,054 bytes, beyond BMP's 32-bit size fields.
    WriteFileBytes(folder.File("oversized.bmp"), HeadersOnly(40000, 40000));
    struct Case {
        std::string name;
        std::string script;
        int exitCode;
        std::string message;
    };
    const std::string oversizeMessage =
        "bmpflip: cannot read BMP file: standard input: the mirror would take 4800000054 bytes, and a BMP file "
        "holds at most 4 GiB\n";
    const Case cases[] = {
        {"/dev/zero", "timeout 60 $T /dev/zero out.bmp", 1,
         "bmpflip: cannot read BMP file: /dev/zero: no BM signature\n"},
        {"zeros on standard input", "timeout 60 $T - out.bmp </dev/zero", 1,
         "bmpflip: cannot read BMP file: standard input: no BM signature\n"},
        {"yes", "yes | timeout 60 $T - out.bmp", 1, "bmpflip: cannot read BMP file: standard input: no BM signature\n"},
        {"oversized, then endless", "cat oversized.bmp /dev/zero | timeout 60 $T - out.bmp", 1, oversizeMessage},
        {"beyond --max-pixels, then endless",
         "cat oversized.bmp /dev/zero | timeout 60 $T --max-pixels 1000000 - out.bmp", 1,
         "bmpflip: picture too large: 40000 x 40000 pixels exceeds the limit of 1000000 (see --max-pixels): standard "
         "input\n"},
    };
    for (const Case& c : cases) {
        for (const std::string& temporaryFolder : {temporary.Path(), std::string("/nonexistent")}) {
            const ScriptRun run = RunScript(folder, temporaryFolder, c.script);
            EXPECT_EQ(run.exitCode, c.exitCode) << c.name << " in " << temporaryFolder;
            EXPECT_EQ(run.standardError, c.message) << c.name << " in " << temporaryFolder;
            EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp"))) << c.name;
            EXPECT_EQ(temporary.ListEntries(), "") << c.name;
        }
    }
}

// The tool takes from a stream the bytes the headers say the picture holds and no more: what follows
// stays for the next reader, and an endless tail is never read. A stream that ends early is, with
// --fill-missing, flipped as the file cut short at the same place would be.
TEST(BmpflipStreams, OnlyThePictureIsTakenFromAStream) {
    TempDir folder;
    TempDir temporary;
    const Bytes junk = {'a', 'f', 't', 'e', 'r', ' ', 't', 'h', 'e', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'};
    Bytes both = ReadFileBytes(Pal8Sample());
    both.insert(both.end(), junk.begin(), junk.end());
    WriteFileBytes(folder.File("both"), both);
    const Bytes sample = ReadFileBytes(Pal8Sample());
    WriteFileBytes(folder.File("cut.bmp"), Bytes(sample.begin(), sample.begin() + 5000));
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Pal8Sample()) + " reference.bmp").exitCode, 0);
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T --fill-missing cut.bmp cut-reference.bmp").exitCode, 0);
    const std::string keepStatus = "s=$?; cat >rest; exit $s; }";
    struct Case {
        std::string name;
        std::string script;
        std::string reference;     // what out.bmp must hold
        Bytes rest;                // what the next reader finds
        std::string warning = "";  // standard error
    };
    const Case cases[] = {
        {"file on standard input", "{ $T - out.bmp; " + keepStatus + " <both", "reference.bmp", junk},
        {"pipe", "cat both | { $T - out.bmp; " + keepStatus, "reference.bmp", junk},
        {"pipe, two pictures in a row",
         "cat " + Quote(Pal8Sample()) + " " + Quote(Pal8Sample()) + " | { $T - out.bmp; " + keepStatus, "reference.bmp",
         sample},
        {"endless tail",
         "cat " + Quote(Pal8Sample()) + " /dev/zero | timeout 60 $T - out.bmp; s=$?; : >rest; exit $s",
         "reference.bmp",
         {}},
        {"cut short, --fill-missing",
         "head -c 5000 " + Quote(Pal8Sample()) + " | $T --fill-missing - out.bmp; s=$?; : >rest; exit $s",
         "cut-reference.bmp",
         {},
         "bmpflip: warning: standard input: cut short: 34 of 64 rows missing, filled in (--fill-missing)\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder.File("out.bmp"));
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardError, c.warning) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), ReadFileBytes(folder.File(c.reference))) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("rest")), c.rest) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
}

// Standard input that ends before the picture's last row is a file cut short: refused by default,
// with the reason and nothing written (an existing OUTPUT kept), however large its headers say the
// picture is; no temporary file is left. A header claiming 16384 x 16384 pixels and a few zeros no
// longer make a mirror of 1 GiB.
TEST(BmpflipStreams, AStreamThatEndsEarlyIsRefusedUnlessFillMissing) {
    TempDir folder;
    TempDir temporary;
    WriteFileBytes(folder.File("bomb.bmp"), HeadersOnly(16384, 16384));
    const Bytes old = {'o', 'l', 'd'};
    const std::string refusal =
        "bmpflip: cannot read BMP file: standard input: cut short: 16384 of 16384 rows missing (--fill-missing flips "
        "it)\n";
    struct Case {
        std::string name;
        std::string script;
    };
    const Case cases[] = {
        {"headers alone, file", "$T - out.bmp <bomb.bmp"},
        {"headers alone, pipe", "cat bomb.bmp | $T - out.bmp"},
        {"headers and zeros, pipe", "head -c 40000 /dev/zero | cat bomb.bmp - | $T - out.bmp"},
        {"headers alone, FIFO", "mkfifo fifo; cat bomb.bmp >fifo & $T fifo out.bmp; s=$?; wait; rm fifo; exit $s"},
        {"headers alone, appended to standard output", "$T - - <bomb.bmp >>out.bmp"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(folder.File("out.bmp"), old);
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::string expected = c.name.ends_with("FIFO")
                                         ? "bmpflip: cannot read BMP file: fifo: cut short: 16384 of 16384 rows "
                                           "missing (--fill-missing flips it)\n"
                                         : refusal;
        EXPECT_EQ(run.standardError, expected) << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), old) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
    // Asked for, the rows are filled in: a small picture, so that the test writes little.
    WriteFileBytes(folder.File("small.bmp"), HeadersOnly(40, 30));
    const ScriptRun filled = RunScript(folder, temporary.Path(), "cat small.bmp | $T --fill-missing - out.bmp");
    EXPECT_EQ(filled.exitCode, 0);
    EXPECT_EQ(filled.standardError,
              "bmpflip: warning: standard input: cut short: 30 of 30 rows missing, filled in (--fill-missing)\n");
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")).size(), 54u + 30u * 120u);
}

// `-` as OUTPUT is the descriptor the shell gave: appended to, written after what came before and
// before what comes after. A pipe is written straight, so it needs no temporary folder.
TEST(BmpflipStreams, StandardOutputIsWrittenWhereTheShellPutIt) {
    TempDir folder;
    TempDir temporary;
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Pal8Sample()) + " reference.bmp").exitCode, 0);
    const Bytes reference = ReadFileBytes(folder.File("reference.bmp"));
    const auto around = [&](const std::string& before, const std::string& after) {
        Bytes bytes(before.begin(), before.end());
        bytes.insert(bytes.end(), reference.begin(), reference.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    const std::string sample = Quote(Pal8Sample());
    struct Case {
        std::string name;
        std::string script;
        Bytes expected;  // what f holds afterwards
    };
    std::vector<Case> cases = {
        {"appended", "printf 'log\\n' >f; $T " + sample + " - >>f", around("log\n", "")},
        {"between two writes", "{ echo H; $T " + sample + " -; echo T; } >f", around("H\n", "T\n")},
        {"standard input, between two writes", "{ echo H; $T - - <" + sample + "; echo T; } >f", around("H\n", "T\n")},
        {"pipe without a temporary folder", "TMPDIR=/nonexistent $T " + sample + " - | cat >f", reference},
        {"FIFO without a temporary folder",
         "mkfifo fifo; cat fifo >f & TMPDIR=/nonexistent $T " + sample + " - >fifo; s=$?; wait; rm fifo; exit $s",
         reference},
    };
    // A pipe the shell made as another user may refuse to be opened again by path: the mirror then
    // goes through a temporary file and still reaches the pipe whole.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(temporary.Path().c_str(), 01777), 0);
        cases.push_back({"pipe of another user",
                         "setpriv --reuid=65534 --regid=65534 --clear-groups $T " + sample + " - | cat >f", reference});
    }
    for (const Case& c : cases) {
        std::filesystem::remove(folder.File("f"));
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_EQ(run.standardError, "") << c.name;
        EXPECT_EQ(ReadFileBytes(folder.File("f")), c.expected) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
}

// A temporary file that cannot be made or written is reported with the system's reason.
TEST(BmpflipStreams, TemporaryFilesThatCannotBeHadSayWhy) {
    TempDir folder;
    TempDir temporary;
    BmpFields fields;  // 200 x 200 at 24 bits: 120,054 bytes, beyond the file-size limit below
    fields.width = 200;
    fields.height = 200;
    WriteFileBytes(folder.File("large.bmp"), BuildBmp(fields, Bytes(200 * 600, 0x40)));
    struct Case {
        std::string name;
        std::string script;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"standard input, no temporary folder", "TMPDIR=/nonexistent $T - out.bmp <large.bmp", 1,
         "bmpflip: cannot copy the input to TMPDIR: standard input: No such file or directory\n"},
        {"standard input, copy beyond the file-size limit", "trap '' XFSZ; ulimit -f 40; $T - out.bmp <large.bmp", 1,
         "bmpflip: cannot copy the input to TMPDIR: standard input: File too large\n"},
        {"standard output a file, no temporary folder", "TMPDIR=/nonexistent $T large.bmp - >f", 3,
         "bmpflip: cannot hold the mirror in TMPDIR: standard output: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.standardError, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp"))) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
}

// Standard streams closed when the tool starts give the system's own reason: reading or writing `-`
// "Bad file descriptor", a path to the closed descriptor "No such file or directory". No file the
// tool opens takes the closed number: the copy of standard input was taken for standard output and
// the flip answered 0 having written nothing anywhere, and a warning went into the picture.
TEST(BmpflipStreams, ClosedStandardStreamsGiveTheSystemsReason) {
    // An emulator opens files of its own before the tool starts, which may take the closed numbers.
    if (!std::string(BMPFLIP_TOOL_LAUNCHER).empty()) GTEST_SKIP() << "the tool runs behind an emulator";
    TempDir folder;
    TempDir temporary;
    const std::string sample = Quote(Pal8Sample());
    WriteFileBytes(folder.File("cut.bmp"), CutShort(ReadFileBytes(Pal8Sample()), 5000));
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + sample + " reference.bmp").exitCode, 0);
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T --fill-missing cut.bmp cut-reference.bmp 2>/dev/null").exitCode,
              0);
    const std::string cannotWrite = "bmpflip: cannot write BMP file: ";
    const std::string cannotRead = "bmpflip: cannot read BMP file: ";
    struct Case {
        std::string name;
        std::string script;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/fd/1", "$T " + sample + " /dev/fd/1 >&-", 3, cannotWrite + "/dev/fd/1: No such file or directory\n"},
        {"/dev/stdout", "$T " + sample + " /dev/stdout >&-", 3,
         cannotWrite + "/dev/stdout: No such file or directory\n"},
        {"/proc/self/fd/1", "$T " + sample + " /proc/self/fd/1 >&-", 3,
         cannotWrite + "/proc/self/fd/1: No such file or directory\n"},
        {"-", "$T " + sample + " - >&-", 3, cannotWrite + "standard output: Bad file descriptor\n"},
        {"standard input to /dev/fd/1", "$T - /dev/fd/1 <" + sample + " >&-", 3,
         cannotWrite + "/dev/fd/1: No such file or directory\n"},
        {"standard input to -", "$T - - <" + sample + " >&-", 3,
         cannotWrite + "standard output: Bad file descriptor\n"},
        {"- closed", "$T - out.bmp <&-", 1, cannotRead + "standard input: Bad file descriptor\n"},
        {"/dev/fd/0 closed", "$T /dev/fd/0 out.bmp <&-", 1, cannotRead + "/dev/fd/0: No such file or directory\n"},
        {"/dev/stdin closed", "$T /dev/stdin out.bmp <&-", 1, cannotRead + "/dev/stdin: No such file or directory\n"},
        {"--info - closed", "$T --info - <&-", 1, cannotRead + "standard input: Bad file descriptor\n"},
        {"--info /dev/fd/0 closed", "$T --info /dev/fd/0 <&-", 1,
         "bmpflip: cannot open file: /dev/fd/0: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder.File("out.bmp"));
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.standardError, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp"))) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
    // Standard error closed: the pictures are written whole, and no message lands in them.
    const ScriptRun quiet = RunScript(folder, temporary.Path(), "$T " + sample + " out.bmp 2>&-");
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), ReadFileBytes(folder.File("reference.bmp")));
    const ScriptRun warned = RunScript(folder, temporary.Path(), "$T --fill-missing - out.bmp <cut.bmp 2>&-");
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), ReadFileBytes(folder.File("cut-reference.bmp")));
}

// Whether strace can run the tool here (installed, ptrace allowed, no emulator in between).
bool CanTrace() {
    return std::string(BMPFLIP_TOOL_LAUNCHER).empty() &&
           std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

std::vector<std::string> Lines(const Bytes& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (byte != '\n') {
            line += static_cast<char>(byte);
        } else {
            lines.push_back(line);
            line.clear();
        }
    }
    return lines;
}

// The copy of standard input is written and read through the descriptor that created it, never
// opened again by its name. Where the file system makes no unnamed file (strace fails the O_TMPFILE
// open as such a file system does), the copy is created under a random name, O_EXCL and without
// following a link, and that name is only removed after: the trace names it in no other call. And
// when another user swaps the name for a link to a file of root's in that very moment (strace holds
// the tool before the removal), the file behind the link is left as it was and the flip is right.
TEST(BmpflipStreams, TheCopyOfAStreamIsNeverOpenedAgainByName) {
    if (!CanTrace()) GTEST_SKIP() << "strace cannot run the tool here";
    TempDir folder;
    TempDir temporary;
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Pal8Sample()) + " reference.bmp").exitCode, 0);
    const Bytes reference = ReadFileBytes(folder.File("reference.bmp"));
    // Which open of the main thread makes the unnamed file.
    ASSERT_EQ(RunScript(folder, temporary.Path(),
                        std::string(kStrace) + " -qq -o pass1 -e trace=openat $T - out.bmp <" + Quote(Pal8Sample()))
                  .exitCode,
              0);
    const std::vector<std::string> opens = Lines(ReadFileBytes(folder.File("pass1")));
    const auto unnamed = std::find_if(opens.begin(), opens.end(), [](const std::string& line) {
        return line.find("O_TMPFILE") != std::string::npos;
    });
    ASSERT_NE(unnamed, opens.end()) << "no unnamed file was made";
    const std::string refuseUnnamed =
        "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamed - opens.begin() + 1);

    // Every call that names a file, with the unnamed file refused.
    std::filesystem::remove(folder.File("out.bmp"));
    const ScriptRun traced = RunScript(folder, temporary.Path(),
                                       std::string(kStrace) + " -qq -o pass2 -e trace=%file " + refuseUnnamed +
                                           " $T - out.bmp <" + Quote(Pal8Sample()));
    EXPECT_EQ(traced.exitCode, 0) << traced.standardError;
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), reference);
    EXPECT_EQ(temporary.ListEntries(), "");
    const std::vector<std::string> calls = Lines(ReadFileBytes(folder.File("pass2")));
    const std::string namePrefix = "\"" + temporary.Path() + "/.corvane-scratch-";
    std::string name;  // as the trace quotes it
    std::vector<std::string> naming;
    for (const std::string& call : calls) {
        const std::size_t at = call.find(namePrefix);
        if (at == std::string::npos) continue;
        if (name.empty()) name = call.substr(at, call.find('"', at + 1) - at + 1);
        if (call.find(name) != std::string::npos) naming.push_back(call.substr(0, call.find('(')));
        EXPECT_EQ(call.find(name), at) << "another name in TMPDIR: " << call;
    }
    ASSERT_FALSE(name.empty()) << "no named copy was made";
    EXPECT_EQ(naming, (std::vector<std::string>{"openat", "unlink"})) << "the calls that name " << name;
    const auto created = std::find_if(calls.begin(), calls.end(),
                                      [&](const std::string& call) { return call.find(name) != std::string::npos; });
    EXPECT_NE(created->find("O_CREAT|O_EXCL|O_NOFOLLOW"), std::string::npos) << *created;
    EXPECT_NE(created->find(", 0600)"), std::string::npos) << *created;
    const bool reopened = std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.starts_with("openat(AT_FDCWD, \"/proc/self/fd/") || call.starts_with("openat(AT_FDCWD, \"/dev/fd/");
    });
    EXPECT_FALSE(reopened) << "the copy was opened again through a descriptor's path";

    // The swap: held before it removes the name, the tool finds a link to root's file there.
    WriteFileBytes(folder.File("victim"), Bytes{'r', 'o', 'o', 't', '\'', 's'});
    ASSERT_EQ(chmod(folder.File("victim").c_str(), 0600), 0);
    std::filesystem::remove(folder.File("out.bmp"));
    const std::string swap =
        std::string(kStrace) + " -qq -o /dev/null -e trace=openat,unlink " + refuseUnnamed +
        " -e inject=unlink:delay_enter=1500000 $T - out.bmp <" + Quote(Pal8Sample()) +
        " & tool=$!; n=0; "
        "while [ $n -lt 400 ] && ! ls \"$TMPDIR\"/.corvane-scratch-* >/dev/null 2>&1; do sleep 0.01; n=$((n+1)); done; "
        "for copy in \"$TMPDIR\"/.corvane-scratch-*; do mv \"$copy\" taken; ln -s \"$PWD/victim\" \"$copy\"; done; "
        "wait $tool";
    const ScriptRun swapped = RunScript(folder, temporary.Path(), swap);
    EXPECT_EQ(swapped.exitCode, 0) << swapped.standardError;
    EXPECT_TRUE(std::filesystem::exists(folder.File("taken"))) << "the name was not swapped in time";
    EXPECT_EQ(ReadFileBytes(folder.File("victim")), (Bytes{'r', 'o', 'o', 't', '\'', 's'}));
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), reference);
    EXPECT_EQ(temporary.ListEntries(), "");
}

// Whether this test may hide /proc in a mount namespace of its own.
bool CanHideProc() {
    return geteuid() == 0 && std::system("unshare -m sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") == 0;
}

// A signal that ends the tool in the middle of copying slow streams leaves nothing in TMPDIR: the
// copies have no name, and go with the process, whichever thread of a batch the signal reaches.
// Nothing else may read them meanwhile.
TEST(BmpflipStreams, SignalsDuringACopyLeaveNoTemporaryFile) {
    TempDir folder;
    TempDir temporary;
    std::filesystem::create_directory(folder.File("out"));
    // The first MiB of a 48 MiB picture; the writers then wait, so the tool waits mid-copy.
    Bytes part = HeadersOnly(4096, 4096);
    part.resize(1 << 20, 0x5a);
    WriteFileBytes(folder.File("part.bmp"), part);
    const auto slowWriter = [](const std::string& fifo) {
        return "mkfifo " + fifo + "; ( cat part.bmp; : >" + fifo + ".sent; exec sleep 60 ) >" + fifo +
               " & writers=\"$writers $!\"; ";
    };
    const std::string single = slowWriter("in1") + "env --default-signal=INT,TERM,HUP $T in1 out/one.bmp & tool=$!; ";
    const std::string batch = slowWriter("in1") + slowWriter("in2") +
                              "env --default-signal=INT,TERM,HUP $T -j 2 --output-dir out in1 in2 & tool=$!; ";
    struct Case {
        std::string name;
        std::string start;  // starts the writers and the tool
        int files;          // the copies in flight
    };
    const Case cases[] = {{"single", single, 1}, {"batch", batch, 2}};
    for (const Case& c : cases) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string name = c.name + ", signal " + std::to_string(signalNumber);
            const std::string script =
                "rm -f in1 in2 in1.sent in2.sent; writers=; " + c.start +
                "n=0; while [ $n -lt 1200 ] && [ \"$(ls *.sent 2>/dev/null | wc -l)\" -lt " + std::to_string(c.files) +
                " ]; do sleep 0.05; n=$((n+1)); done; "
                "sleep 0.2; ls \"$TMPDIR\" >during; find \"$TMPDIR\" -type f ! -perm 0600 >readable; kill -" +
                std::to_string(signalNumber) + " $tool; wait $tool; s=$?; kill $writers; wait; exit $s";
            WriteFileBytes(folder.File("script.sh"), Bytes(script.begin(), script.end()));
            const ScriptRun ended = RunScript(folder, temporary.Path(), "sh script.sh");
            EXPECT_EQ(ended.exitCode, 128 + signalNumber) << name << ": " << ended.standardError;
            EXPECT_EQ(ReadFileBytes(folder.File("during")), Bytes{}) << name << ": a temporary file had a name";
            EXPECT_EQ(ReadFileBytes(folder.File("readable")), Bytes{}) << name << ": readable by others";
            EXPECT_EQ(temporary.ListEntries(), "") << name;
            EXPECT_TRUE(std::filesystem::is_empty(folder.File("out"))) << name;
        }
    }
}

// Whether this test may mount a small file system in a mount namespace of its own.
bool CanMountSmallDisk() {
    return geteuid() == 0 && std::system("unshare -m sh -c 'mount -t tmpfs -o size=1m none /mnt' >/dev/null 2>&1") == 0;
}

// Standard output a file the shell appends to, on a disk that fills while the mirror goes out: the
// file keeps what the shell wrote before and nothing of the mirror, and the reason is the disk's.
TEST(BmpflipStreams, AMirrorAppendedToAFullDiskLeavesNothingAppended) {
    if (!CanMountSmallDisk()) GTEST_SKIP() << "no small file system can be mounted here";
    TempDir folder;
    TempDir temporary;
    BmpFields fields;
    fields.width = 1000;
    fields.height = 1000;  // 3 MB of rows, on a disk of 1 MiB
    WriteFileBytes(folder.File("big.bmp"), BuildBmp(fields, Bytes(3000u * 1000u, 0x5a)));
    std::filesystem::create_directory(folder.File("disk"));
    const ScriptRun appended =
        RunScript(folder, temporary.Path(),
                  "unshare -m sh -c 'mount -t tmpfs -o size=1m none disk && printf before >disk/log && "
                  "$T big.bmp - >>disk/log; s=$?; cp disk/log log; exit $s'");
    EXPECT_EQ(appended.exitCode, 3);
    EXPECT_EQ(appended.standardError, "bmpflip: cannot write BMP file: standard output: No space left on device\n");
    EXPECT_EQ(ReadFileBytes(folder.File("log")), (Bytes{'b', 'e', 'f', 'o', 'r', 'e'}));
    EXPECT_EQ(temporary.ListEntries(), "");
}

// Without /proc a stream still flips: the library reads its copy through the descriptor that made
// it, and opens it by no name. Nothing is left behind; a regular file flips as ever.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(BmpflipStreams, WithoutProcStreamsStillFlip) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' runtimes need /proc themselves";
    if (!CanHideProc()) GTEST_SKIP() << "/proc cannot be hidden here";
    TempDir folder;
    TempDir temporary;
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Pal8Sample()) + " reference.bmp").exitCode, 0);
    const std::string hidden = "unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$@\"' sh ";
    const ScriptRun staged = RunScript(folder, temporary.Path(), hidden + "$T - staged.bmp <" + Quote(Pal8Sample()));
    EXPECT_EQ(staged.exitCode, 0) << staged.standardError;
    EXPECT_EQ(ReadFileBytes(folder.File("staged.bmp")), ReadFileBytes(folder.File("reference.bmp")));
    EXPECT_EQ(temporary.ListEntries(), "");
    const ScriptRun file = RunScript(folder, temporary.Path(), hidden + "$T " + Quote(Pal8Sample()) + " out.bmp");
    EXPECT_EQ(file.exitCode, 0) << file.standardError;
    EXPECT_TRUE(std::filesystem::exists(folder.File("out.bmp")));
    EXPECT_EQ(temporary.ListEntries(), "");
}

}  // namespace CORVANE_TEST_FILE
