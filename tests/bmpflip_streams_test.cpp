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
#include "tool_runner.h"

using namespace testing_support;

namespace {

std::string Sample() { return TestDataPath("bmpsuite/good/pal8.bmp"); }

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
        "bmpflip: cannot write BMP file: out.bmp: the mirror would take 4800000054 bytes, and a BMP file holds at "
        "most 4 GiB\n";
    const Case cases[] = {
        {"/dev/zero", "timeout 60 $T /dev/zero out.bmp", 1,
         "bmpflip: cannot read BMP file: /dev/zero: no BM signature\n"},
        {"zeros on standard input", "timeout 60 $T - out.bmp </dev/zero", 1,
         "bmpflip: cannot read BMP file: standard input: no BM signature\n"},
        {"yes", "yes | timeout 60 $T - out.bmp", 1, "bmpflip: cannot read BMP file: standard input: no BM signature\n"},
        {"oversized, then endless", "cat oversized.bmp /dev/zero | timeout 60 $T - out.bmp", 3, oversizeMessage},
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
// stays for the next reader, and an endless tail is never read. A stream that ends early is flipped
// as the file cut short at the same place would be.
TEST(BmpflipStreams, OnlyThePictureIsTakenFromAStream) {
    TempDir folder;
    TempDir temporary;
    const Bytes junk = {'a', 'f', 't', 'e', 'r', ' ', 't', 'h', 'e', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'};
    Bytes both = ReadFileBytes(Sample());
    both.insert(both.end(), junk.begin(), junk.end());
    WriteFileBytes(folder.File("both"), both);
    const Bytes sample = ReadFileBytes(Sample());
    WriteFileBytes(folder.File("cut.bmp"), Bytes(sample.begin(), sample.begin() + 5000));
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Sample()) + " reference.bmp").exitCode, 0);
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T cut.bmp cut-reference.bmp").exitCode, 0);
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
         "cat " + Quote(Sample()) + " " + Quote(Sample()) + " | { $T - out.bmp; " + keepStatus, "reference.bmp",
         sample},
        {"endless tail",
         "cat " + Quote(Sample()) + " /dev/zero | timeout 60 $T - out.bmp; s=$?; : >rest; exit $s",
         "reference.bmp",
         {}},
        {"cut short",
         "head -c 5000 " + Quote(Sample()) + " | $T - out.bmp; s=$?; : >rest; exit $s",
         "cut-reference.bmp",
         {},
         "bmpflip: warning: standard input: cut short: 34 of 64 rows missing, filled in (--strict refuses it)\n"},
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

// `-` as OUTPUT is the descriptor the shell gave: appended to, written after what came before and
// before what comes after. A pipe is written straight, so it needs no temporary folder.
TEST(BmpflipStreams, StandardOutputIsWrittenWhereTheShellPutIt) {
    TempDir folder;
    TempDir temporary;
    ASSERT_EQ(RunScript(folder, temporary.Path(), "$T " + Quote(Sample()) + " reference.bmp").exitCode, 0);
    const Bytes reference = ReadFileBytes(folder.File("reference.bmp"));
    const auto around = [&](const std::string& before, const std::string& after) {
        Bytes bytes(before.begin(), before.end());
        bytes.insert(bytes.end(), reference.begin(), reference.end());
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    const std::string sample = Quote(Sample());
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
         "bmpflip: cannot copy the input to a temporary file: standard input: No such file or directory\n"},
        {"standard input, copy beyond the file-size limit", "trap '' XFSZ; ulimit -f 40; $T - out.bmp <large.bmp", 1,
         "bmpflip: cannot copy the input to a temporary file: standard input: File too large\n"},
        {"standard output a file, no temporary folder", "TMPDIR=/nonexistent $T large.bmp - >f", 3,
         "bmpflip: cannot write BMP file: standard output: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = RunScript(folder, temporary.Path(), c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.standardError, c.message) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.File("out.bmp"))) << c.name;
        EXPECT_EQ(temporary.ListEntries(), "") << c.name;
    }
}

// Whether this test may hide /proc in a mount namespace of its own, where the tool cannot reach
// unnamed files and must name its temporary files.
bool CanHideProc() {
    return geteuid() == 0 && std::system("unshare -m sh -c 'mount -t tmpfs none /proc' >/dev/null 2>&1") == 0;
}

// A signal that ends the tool in the middle of copying slow streams leaves nothing in TMPDIR:
// unnamed files go with the process, named ones (where /proc is missing) are removed before the
// signal ends it, by whichever thread of a batch receives it. Named or not, only their owner may
// read them meanwhile.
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
    const bool hideProc = CanHideProc();
    struct Case {
        std::string name;
        std::string start;  // starts the writers and the tool
        int files;          // the copies in flight
        bool named;         // /proc hidden, so the copies have names
    };
    std::vector<Case> cases = {{"single", single, 1, false}, {"batch", batch, 2, false}};
    if (hideProc) {
        cases.push_back({"single, named", single, 1, true});
        cases.push_back({"batch, named", batch, 2, true});
    }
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
            const std::string run =
                c.named ? "unshare -m sh -c 'mount -t tmpfs none /proc && exec sh script.sh'" : "sh script.sh";
            const ScriptRun ended = RunScript(folder, temporary.Path(), run);
            EXPECT_EQ(ended.exitCode, 128 + signalNumber) << name << ": " << ended.standardError;
            const Bytes during = ReadFileBytes(folder.File("during"));
            const auto namesDuring = std::count(during.begin(), during.end(), '\n');
            EXPECT_EQ(namesDuring, c.named ? c.files : 0) << name;
            EXPECT_EQ(ReadFileBytes(folder.File("readable")), Bytes{}) << name << ": readable by others";
            EXPECT_EQ(temporary.ListEntries(), "") << name;
            EXPECT_TRUE(std::filesystem::is_empty(folder.File("out"))) << name;
        }
    }
    if (!hideProc) std::printf("named temporary files not tried: /proc cannot be hidden here\n");
}

}  // namespace
