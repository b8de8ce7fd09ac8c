#!/usr/bin/env python3
"""Kills flips in the middle and checks what they leave: every target holds its old bytes or the
new ones exactly, and nothing else is in its folder or in TMPDIR.

Four ways of catching a flip in the middle:
  at a call    the shim holds the flip at the Nth call of a kind (the first, a middle and the last
               write, the link and the rename, the last close, a read of the input) and the flip
               gets SIGINT, SIGTERM, SIGHUP or SIGKILL there; it must die of that signal, also at
               its very last call (once a file rewritten in place or being given its place is
               whole). Held at a write to a file without a name for 20 s, the tool must die of the
               signal within a second: nothing is lost by giving that file up
  by strace    strace sends SIGINT, SIGTERM or SIGHUP as the flip enters the first, a middle or the
               last write to a target written in place, or the link that names a finished
               temporary file: the library holds the signal back until the file is whole (the new
               picture in its place), and only then may it end the flip. Sent at the last close of
               all, with the new picture in place, it still ends the process
  file size    a file-size limit (ulimit -f) below the output's size, with SIGXFSZ at its default
               action and ignored: the flip must fail (exit 3, or 1 when the copy of a piped input is
               what cannot be written); the tool may also die of SIGXFSZ where it copies a piped
               input, BMPFlip's host never: the library refuses the output before its first byte
  in time      a big flip (hundreds of MB), a slow FIFO input and an in-place batch, signalled
               part-way through their fault-free time

Targets written in place (the caller may write the file, not its folder) get only SIGINT, SIGTERM
and SIGHUP, which the library holds back while such a file is rewritten: SIGKILL cannot be held, and
killing a flip while it overwrites a file in place leaves that file incomplete. Nor does SIGKILL
stop a flip at a rename that follows a link: between the two calls the finished picture has a name
of its own, whatever the flip does; the other three signals wait there.

Exit status: 0 when every interruption held, 1 when any did not, 77 when the shim cannot work here.

  run_interruptions.py --tool build/bin/bmpflip --host build/bin/fault_flip_host \\
                       --shim build/lib/fault_shim.so [--only calls,strace,size,time] [--case REGEX] [--keep]
"""

import argparse
import hashlib
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # the source tree stays free of __pycache__

import flip_cases
import strace_faults
from bmp_pictures import make_big_bmp

SKIPPED = 77
HELD_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)  # the library holds these back
SIGNALS = HELD_SIGNALS + (signal.SIGKILL,)
CALL_CASES = ("tool-big24-vertical-new", "tool-big24-horizontal-existing", "tool-big32-vertical-existing",
              "tool-8bit-vertical-in-place", "tool-8bit-horizontal-existing-stdin-pipe",
              "tool-8bit-vertical-existing-stdin-file", "tool-8bit-horizontal-stdout-pipe",
              "tool-8bit+24bit-vertical-batch", "tool-cut24-horizontal-existing",
              "tool-24bit-vertical-direct", "tool-big24-vertical-direct-in-place",
              "host-big24-vertical-existing", "host-32bit-vertical-in-place", "host-16bit-565-vertical-direct",
              "host-big24-vertical-direct-in-place")
# Signals by strace: at writes of a target written in place, and at the link of a temporary file.
STRACE_WRITE_CASES = ("tool-big24-vertical-direct-in-place", "tool-24bit-vertical-direct",
                      "host-16bit-565-vertical-direct", "host-big24-vertical-direct-in-place",
                      "host-big24-horizontal-direct")
STRACE_LINK_CASES = ("tool-big24-horizontal-existing", "tool-8bit-vertical-in-place", "host-big24-vertical-existing",
                     "host-32bit-vertical-in-place")
# And at the last close of all, when the new picture is in its place and the process about to end.
STRACE_LAST_CLOSE_CASES = ("tool-big24-vertical-new", "tool-8bit-vertical-in-place", "tool-8bit+24bit-vertical-batch",
                           "host-big24-vertical-existing")
# (case, no unnamed files): the second runs with every unnamed temporary file refused, as by a file
# system that takes none, so that a named one would be what is left behind.
SIZE_CASES = (("tool-big24-horizontal-existing", False), ("tool-big24-vertical-new", False),
              ("tool-8bit-horizontal-existing-stdin-pipe", False), ("tool-big24-vertical-direct-in-place", False),
              ("host-big24-vertical-existing", False), ("host-big24-vertical-existing", True),
              ("host-big24-horizontal-new", False), ("host-big24-horizontal-new", True),
              ("host-big24-vertical-direct-in-place", False), ("host-big24-horizontal-direct", False))
# Cases of these drivers alone, beside flip_cases.CASES (which the fault matrix runs every call of).
EXTRA_CASES = (flip_cases.make_case("host", "big24", "vertical", "direct-in-place"),
               flip_cases.make_case("host", "big24", "horizontal", "direct"),
               flip_cases.make_case("host", "big24", "horizontal", "new"))
# Flips to a file without a name, which a signal ends at once: held at a write for PROMPT_STALL_MS,
# they must end within PROMPT_SECONDS of the signal.
PROMPT_CASES = ("tool-big24-vertical-new", "tool-big24-horizontal-existing", "tool-8bit+24bit-vertical-batch")
PROMPT_STALL_MS = 20000
PROMPT_SECONDS = 1.0
STALL_WAIT_SECONDS = 20
# How long the shim holds a call, in milliseconds. The tool takes the ending signals in a thread of
# its own and ends once the flips under way are done: the held call must then go on by itself.
STALL_MS = 250


def case_named(name):
    return next(case for case in (*flip_cases.CASES, *EXTRA_CASES) if case.name == name)


def chosen(options, case):
    """Whether --case lets the case run."""
    return not options.case or re.search(options.case, case.name)


def runs_here(case):
    """Cases that switch to user nobody or give a file away need root."""
    if case.needs_root and os.geteuid() != 0:
        print(f"skipped (switching to user nobody needs root): {case.name}")
        return False
    return True


class Tally:
    def __init__(self, keep):
        self.held = 0
        self.failed = 0
        self.keep = keep

    def record(self, title, problems, root=None):
        if problems:
            self.failed += 1
            print(f"FAIL {title}")
            for problem in problems:
                print(f"    - {problem}")
            if root and self.keep:
                print(f"    kept: {root}")
                return
        else:
            self.held += 1
        if root:
            flip_cases.remove_tree(root)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    flip_cases.add_program_arguments(parser)
    parser.add_argument("--only", default="calls,strace,size,time", help="comma-separated: calls, strace, size, time")
    parser.add_argument("--case", default="", help="only the call and size cases whose name matches")
    parser.add_argument("--big-mb", type=int, default=200, help="size of the big picture in MB")
    parser.add_argument("--keep", action="store_true", help="keep the folders of runs that did not hold")
    options = parser.parse_args()
    for program in ("tool", "host", "shim"):
        setattr(options, program, os.path.abspath(getattr(options, program)))
    return options


def signal_name(number):
    return signal.Signals(number).name


def interruption_problems(layout, reference, outcome, expected_signal):
    """Old or new bytes in every target, nothing left behind, and death by the signal: a signal sent
    while the flip is still running is never lost, also one at its very last calls."""
    problems = []
    if outcome.status is None:
        problems.append("hung after the signal")
    elif outcome.status != -expected_signal:
        problems.append(f"{flip_cases.describe_status(outcome.status)} instead of dying of "
                        f"{signal_name(expected_signal)}")
    for path, before in layout.targets.items():
        now = outcome.files.get(path)
        new = reference.files.get(path)
        if outcome.status == flip_cases.EXIT_WRITTEN and now != new:
            problems.append(f"{path} differs from the fault-free output: {flip_cases.describe_difference(new, now)}")
        elif now not in (before, new):
            problems.append(f"{path} is neither its old bytes nor the new ones: "
                            f"{flip_cases.describe_difference(new if new is not None else before, now)}")
    problems += summary_problems(layout, reference, outcome)
    if layout.capture_stdout and not (reference.stdout or b"").startswith(outcome.stdout or b""):
        problems.append("standard output holds bytes the fault-free run did not write there")
    left = flip_cases.leftovers(layout, outcome)
    if left:
        problems.append("left behind: " + ", ".join(left))
    return problems


SUMMARY = re.compile(rb"stopped by SIG[A-Z]+: (\d+) of (\d+) files? written")


def summary_problems(layout, reference, outcome):
    """A batch ended by a signal says how many files it wrote: exactly those holding the new bytes."""
    found = SUMMARY.search(outcome.stderr or b"")
    if not found:
        return []
    written = sum(1 for path, before in layout.targets.items()
                  if outcome.files.get(path) == reference.files.get(path) != before)
    said = int(found.group(1))
    return [] if said == written else [f"the summary says {said} files written, {written} were"]


# ---- at a call -----------------------------------------------------------------------------------

def shim_environment(options, layout, extra):
    settings = {"LD_PRELOAD": options.shim, "CORVANE_FAULT_COUNTS": layout.path("shim/counts"),
                "CORVANE_FAULT_REPORT": layout.path("shim/report"), **extra}
    return flip_cases.child_environment(layout, settings)


def read_counts(layout):
    counts = {}
    with open(layout.path("shim/counts")) as file:
        for line in file:
            kind, number = line.split()
            counts[kind] = int(number)
    return counts


def stop_points(counts, written_in_place):
    """(kind, N, signals) places to hold a flip at and the signals to send there: reading, writing
    from first to last, naming, closing. A target written in place gets only the signals the library
    holds back while it is rewritten."""
    signals = HELD_SIGNALS if written_in_place else SIGNALS
    points = [("read", 1), ("read", max(1, counts.get("read", 0) // 2))]
    writes = counts.get("write", 0)
    points += [("write", n) for n in sorted({1, max(1, writes // 2), writes}) if writes]
    points += [(kind, counts[kind]) for kind in ("allocate", "chmod", "link", "sync") if counts.get(kind)]
    if counts.get("close"):
        points.append(("close", counts["close"]))
    placed = [(kind, n, signals) for kind, n in dict.fromkeys(points)]
    # Between the link that names a finished unnamed file and the rename over the target, the new
    # picture has a name of its own: SIGKILL there leaves it, the held signals wait for the rename.
    if counts.get("rename"):
        placed.append(("rename", counts["rename"], HELD_SIGNALS if counts.get("link") else signals))
    return placed


def communicate_in_background(layout, process):
    """Feeds standard input and drains standard output while the flip is held and signalled."""
    collected = {}

    def work():
        try:
            collected["stdout"], collected["stderr"] = process.communicate(input=layout.stdin_bytes)
        except (OSError, ValueError):
            collected.setdefault("stdout", b"")
            collected.setdefault("stderr", b"")

    worker = threading.Thread(target=work, daemon=True)
    worker.start()
    return worker, collected


def wait_for(path, process, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        if process.poll() is not None:
            return False
        time.sleep(0.002)
    return False


def run_held(options, case, reference, kind, n, number, base, serial, stall_ms=STALL_MS):
    """Holds the flip at the Nth call of `kind` for `stall_ms` and signals it there; answers the
    layout, the problems and the seconds from the signal to the process's end."""
    layout = flip_cases.lay_out(case, os.path.join(base, f"calls-{serial}"), options)
    marker = layout.path("shim/held")
    environment = shim_environment(options, layout, {"CORVANE_FAULT_KIND": kind, "CORVANE_FAULT_AT": str(n),
                                                     "CORVANE_FAULT_STALL": marker,
                                                     "CORVANE_FAULT_STALL_MS": str(stall_ms)})
    process = flip_cases.start(layout, environment)
    worker, collected = communicate_in_background(layout, process)
    held = wait_for(marker, process, STALL_WAIT_SECONDS)
    signalled = time.monotonic()
    if held:
        os.kill(process.pid, number)
    worker.join(STALL_WAIT_SECONDS + stall_ms / 1000)
    took = time.monotonic() - signalled
    if worker.is_alive():
        process.kill()
        worker.join()
        status = None
    else:
        status = process.returncode
    outcome = flip_cases.collect(layout, status, collected.get("stdout", b""), collected.get("stderr", b""))
    problems = [] if held else [f"never reached {kind} #{n} ({flip_cases.describe_status(status)})"]
    problems += interruption_problems(layout, reference, outcome, number)
    return layout, problems, took


def interrupt_at_calls(options, base, tally):
    serial = 0
    for name in CALL_CASES:
        case = case_named(name)
        if not chosen(options, case) or not runs_here(case):
            continue
        layout = flip_cases.lay_out(case, os.path.join(base, f"calls-reference-{name}"), options)
        reference = flip_cases.run(layout, shim_environment(options, layout, {}))
        if reference.status != flip_cases.EXIT_WRITTEN:
            tally.record(f"{name}: the fault-free flip gave {flip_cases.describe_status(reference.status)}", ["-"])
            continue
        counts = read_counts(layout)
        flip_cases.remove_tree(layout.root)
        points = stop_points(counts, case.as_nobody)
        for kind, n, numbers in points:
            for number in numbers:
                serial += 1
                held_layout, problems, _ = run_held(options, case, reference, kind, n, number, base, serial)
                tally.record(f"{name}: {signal_name(number)} at {kind} #{n}", problems, held_layout.root)
        print(f"held at calls: {name}: {len(points)} places")


def interrupt_promptly(options, base, tally):
    """A flip whose output goes to a file without a name, held at a write for far longer than it
    may take to end: the signal gives that file up and ends the process at once, the target as it
    was (absent, or its old bytes)."""
    serial = 0
    for name in PROMPT_CASES:
        case = case_named(name)
        if not chosen(options, case) or not runs_here(case):
            continue
        layout = flip_cases.lay_out(case, os.path.join(base, f"prompt-reference-{name}"), options)
        reference = flip_cases.run(layout, shim_environment(options, layout, {}))
        counts = read_counts(layout)
        flip_cases.remove_tree(layout.root)
        middle = max(1, counts.get("write", 0) // 2)
        for number in HELD_SIGNALS:
            serial += 1
            held_layout, problems, took = run_held(options, case, reference, "write", middle, number, base,
                                                   f"prompt-{serial}", PROMPT_STALL_MS)
            if took > PROMPT_SECONDS:
                problems.append(f"ended {took:.2f} s after the signal, not within {PROMPT_SECONDS} s")
            tally.record(f"{name}: {signal_name(number)} at write #{middle} of an unnamed file, promptly", problems,
                         held_layout.root)
        print(f"promptly: {name}: write #{middle}")


# ---- file-size limit -----------------------------------------------------------------------------

def run_size_limited(options, case, reference, ignore, no_unnamed, base, serial):
    layout = flip_cases.lay_out(case, os.path.join(base, f"size-{serial}"), options)
    output_bytes = max(len(data) for data in reference.files.values() if data is not None) if any(
        reference.files.values()) else len(reference.stdout)
    limit_blocks = max(1, output_bytes // 1024 // 2)
    trap = "trap '' XFSZ; " if ignore else ""
    layout.argv = ["/bin/sh", "-c", f'{trap}ulimit -f {limit_blocks} && exec "$@"', "sh", *layout.argv]
    shim = {"LD_PRELOAD": options.shim, "CORVANE_FAULT_NO_UNNAMED": "1"} if no_unnamed else {}
    outcome = flip_cases.run(layout, flip_cases.child_environment(layout, shim))
    problems = []
    failed = (flip_cases.EXIT_CANNOT_READ, flip_cases.EXIT_CANNOT_WRITE)
    if case.program == "host":
        # BMPFlip checks the output's whole length against the limit before its first byte.
        if outcome.status != flip_cases.EXIT_CANNOT_WRITE:
            problems.append(f"{flip_cases.describe_status(outcome.status)} instead of 333 (exit 3)")
    elif ignore and outcome.status not in failed:
        problems.append(f"{flip_cases.describe_status(outcome.status)} instead of a failure with SIGXFSZ ignored")
    elif not ignore and outcome.status not in (-signal.SIGXFSZ, *failed):
        problems.append(f"{flip_cases.describe_status(outcome.status)} instead of a failure or death by SIGXFSZ")
    # Neither way can finish: every target must hold its old bytes.
    for path, before in layout.targets.items():
        if outcome.files.get(path) != before:
            problems.append(f"{path} changed: {flip_cases.describe_difference(before, outcome.files.get(path))}")
    left = flip_cases.leftovers(layout, outcome)
    if left:
        problems.append("left behind: " + ", ".join(left))
    message = outcome.stderr.decode(errors="replace").strip()
    if problems and message:
        problems.append(f"it said: {message}")
    return layout, problems


def interrupt_by_file_size(options, base, tally):
    serial = 0
    for name, no_unnamed in SIZE_CASES:
        case = case_named(name)
        if not chosen(options, case) or not runs_here(case):
            continue
        serial += 1
        layout = flip_cases.lay_out(case, os.path.join(base, f"size-reference-{serial}"), options)
        reference = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
        flip_cases.remove_tree(layout.root)
        for ignore in (False, True):
            serial += 1
            limited_layout, problems = run_size_limited(options, case, reference, ignore, no_unnamed, base, serial)
            disposition = "ignored" if ignore else "default"
            files = ", no unnamed files" if no_unnamed else ""
            tally.record(f"{name}: ulimit -f below the output, SIGXFSZ {disposition}{files}", problems,
                         limited_layout.root)
    print("file-size limits done")


# ---- by strace -----------------------------------------------------------------------------------

def strace_signal_argv(strace, layout, trace_file, syscall, number, n, watched):
    """The case's command under strace, which sends signal `number` as the flip enters the Nth call of
    `syscall` (on `watched` only, when given)."""
    paths = ["-P", watched] if watched else []
    return [strace, "-f", "-qq", "-o", trace_file, *paths, "-e", f"trace={syscall}", "-e",
            f"inject={syscall}:signal={signal_name(number)}:when={n}", "--", *layout.argv]


def signal_sent(trace_file, number):
    """Whether the trace shows the signal reaching the flip."""
    try:
        with open(trace_file) as file:
            return any(f"--- {signal_name(number)} " in line for line in file)
    except OSError:
        return False


def count_all_calls(strace, case, options, base, syscall):
    """How many calls of `syscall` the fault-free flip makes, on any file."""
    layout = flip_cases.lay_out(case, os.path.join(base, f"strace-count-{syscall}-{case.name}"), options)
    trace = layout.path("shim/trace")
    layout.argv = [strace, "-f", "-qq", "-o", trace, "-e", f"trace={syscall}", "--", *layout.argv]
    outcome = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
    counts = strace_faults.count_calls(trace)
    flip_cases.remove_tree(layout.root)
    return outcome.status, counts.get(f"sys:{syscall}", 0)


def count_target_writes(strace, case, options, base):
    """How many writes the fault-free flip makes to its target written in place."""
    layout = flip_cases.lay_out(case, os.path.join(base, f"strace-count-{case.name}"), options)
    target = next(iter(layout.targets))
    trace = layout.path("shim/trace")
    layout.argv = [strace, "-f", "-qq", "-o", trace, "-P", layout.path(target), "-e", "trace=write,pwrite64", "--",
                   *layout.argv]
    outcome = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
    counts = strace_faults.count_calls(trace)
    flip_cases.remove_tree(layout.root)
    return outcome.status, counts.get("sys:write", 0)


def signalled_by_strace(options, strace, case, reference, syscall, number, n, base, serial):
    layout = flip_cases.lay_out(case, os.path.join(base, f"strace-{serial}"), options)
    watched = layout.path(next(iter(layout.targets))) if syscall == "write" else None
    trace = layout.path("shim/trace")
    layout.argv = strace_signal_argv(strace, layout, trace, syscall, number, n, watched)
    outcome = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
    problems = []
    if not signal_sent(trace, number):
        problems.append(f"strace never reached {syscall} #{n}")
    # The signal came while the file was being rewritten or named: held back, it may end the flip
    # only once the new picture is whole in its place.
    if outcome.status != -number:
        problems.append(f"{flip_cases.describe_status(outcome.status)} instead of dying of {signal_name(number)} "
                        "once the file was whole")
    for path in layout.targets:
        now = outcome.files.get(path)
        if now != reference.files.get(path):
            problems.append(f"{path} is not the new picture: "
                            f"{flip_cases.describe_difference(reference.files.get(path), now)}")
    left = flip_cases.leftovers(layout, outcome)
    if left:
        problems.append("left behind: " + ", ".join(left))
    return layout, problems


def interrupt_by_strace(options, base, tally):
    strace = strace_faults.find_strace()
    if not strace:
        print("strace not found: no signals sent by strace")
        return
    serial = 0
    plans = [(name, "write") for name in STRACE_WRITE_CASES] + [(name, "linkat") for name in STRACE_LINK_CASES]
    plans += [(name, "close") for name in STRACE_LAST_CLOSE_CASES]
    for name, syscall in plans:
        case = case_named(name)
        if not chosen(options, case) or not runs_here(case):
            continue
        layout = flip_cases.lay_out(case, os.path.join(base, f"strace-reference-{name}"), options)
        reference = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
        flip_cases.remove_tree(layout.root)
        if reference.status != flip_cases.EXIT_WRITTEN:
            tally.record(f"{name}: the fault-free flip gave {flip_cases.describe_status(reference.status)}", ["-"])
            continue
        if syscall == "write":
            status, writes = count_target_writes(strace, case, options, base)
            if status != flip_cases.EXIT_WRITTEN or writes == 0:
                tally.record(f"{name}: counting its writes gave {flip_cases.describe_status(status)}, "
                             f"{writes} writes", ["-"])
                continue
            numbers = sorted({1, max(1, writes // 2), writes})
        elif syscall == "close":
            status, closes = count_all_calls(strace, case, options, base, "close")
            if status != flip_cases.EXIT_WRITTEN or closes == 0:
                tally.record(f"{name}: counting its closes gave {flip_cases.describe_status(status)}, "
                             f"{closes} closes", ["-"])
                continue
            numbers = [closes]
        else:
            numbers = [1]
        for n in numbers:
            for number in HELD_SIGNALS if syscall in ("write", "close") else (signal.SIGTERM, signal.SIGINT):
                serial += 1
                held_layout, problems = signalled_by_strace(options, strace, case, reference, syscall, number, n,
                                                            base, serial)
                tally.record(f"{name}: {signal_name(number)} by strace at {syscall} #{n}", problems,
                             held_layout.root)
        print(f"signals by strace: {name}: {syscall} #{', #'.join(map(str, numbers))}")


def child_of(pid):
    """The one child of process `pid`, or None."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as file:
            children = file.read().split()
        return int(children[0]) if children else None
    except OSError:
        return None


def signalled_while_ending(options, strace, case, reference, number, base):
    """Sends `number` to the tool once its picture is in place, while its last steps (it wakes its
    own signal thread) are slowed by a second: the signal must still end the process."""
    layout = flip_cases.lay_out(case, os.path.join(base, f"ending-{case.name}-{number}"), options)
    target = layout.path(next(iter(layout.targets)))
    calls = "tgkill,rt_tgsigqueueinfo"
    layout.argv = [strace, "-f", "-qq", "-o", layout.path("shim/trace"), "-e", f"trace={calls}", "-e",
                   f"inject={calls}:delay_enter=1000000", "--", *layout.argv]
    process = flip_cases.start(layout, flip_cases.child_environment(layout, {}))
    worker, collected = communicate_in_background(layout, process)
    expected_digest = hashlib.sha256(reference.files.get(next(iter(layout.targets))) or b"").hexdigest()
    deadline = time.monotonic() + STALL_WAIT_SECONDS
    while time.monotonic() < deadline and process.poll() is None:
        if file_digest(target) == expected_digest:
            break
        time.sleep(0.01)
    time.sleep(0.2)
    tool = child_of(process.pid)
    problems = []
    if tool is None or process.poll() is not None:
        problems.append("the tool ended before the signal could be sent")
    else:
        os.kill(tool, number)
    worker.join(STALL_WAIT_SECONDS)
    outcome = flip_cases.collect(layout, process.returncode, collected.get("stdout", b""),
                                 collected.get("stderr", b""))
    if outcome.status != -number:
        problems.append(f"{flip_cases.describe_status(outcome.status)} instead of dying of {signal_name(number)}")
    return layout, problems


def interrupt_while_ending(options, base, tally):
    strace = strace_faults.find_strace()
    if not strace:
        return
    case = case_named("tool-big24-vertical-new")
    if not chosen(options, case):
        return
    layout = flip_cases.lay_out(case, os.path.join(base, "ending-reference"), options)
    reference = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
    flip_cases.remove_tree(layout.root)
    for number in HELD_SIGNALS:
        ending_layout, problems = signalled_while_ending(options, strace, case, reference, number, base)
        tally.record(f"{case.name}: {signal_name(number)} while the tool ends", problems, ending_layout.root)
    print("signals while the tool ends: done")


# ---- in time -------------------------------------------------------------------------------------

def file_digest(path):
    try:
        digest = hashlib.sha256()
        with open(path, "rb") as file:
            for block in iter(lambda: file.read(1 << 20), b""):
                digest.update(block)
        return digest.hexdigest()
    except OSError:
        return None


def listing(folder):
    return sorted(os.listdir(folder))


class TimedScene:
    """A folder with the big picture(s), a TMPDIR and the command to flip them."""

    def __init__(self, options, root, pictures, mode):
        self.options = options
        self.root = root
        self.mode = mode  # "existing", "fifo" or "batch"
        self.pictures = pictures
        for folder in ("in", "out", "tmp"):
            os.makedirs(os.path.join(root, folder))

    def path(self, relative):
        return os.path.join(self.root, relative)

    def prepare(self):
        """Lays the files out afresh and answers the targets with their digests before the flip."""
        for folder in ("in", "out", "tmp"):
            for name in os.listdir(self.path(folder)):
                os.unlink(os.path.join(self.path(folder), name))
        if self.mode == "batch":
            for index, source in enumerate(self.pictures):
                _copy(source, self.path(f"in/{index}.bmp"))
            return {f"in/{index}.bmp": file_digest(self.path(f"in/{index}.bmp")) for index in range(len(self.pictures))}
        with open(self.path("out/target.bmp"), "wb") as file:
            file.write(flip_cases.PICTURES["old"])
        if self.mode == "fifo":
            os.mkfifo(self.path("in/picture.bmp"))
        return {"out/target.bmp": file_digest(self.path("out/target.bmp"))}

    def argv(self):
        if self.mode == "batch":
            names = [f"in/{index}.bmp" for index in range(len(self.pictures))]
            return [self.options.tool, "--horizontal", "-j", "2", "--in-place", *names]
        source = "in/picture.bmp" if self.mode == "fifo" else self.pictures[0]
        return [self.options.tool, "--vertical", source, "out/target.bmp"]

    def start(self, limit_blocks=None):
        """Starts the flip; under a file-size limit of `limit_blocks` KiB when given."""
        environment = {key: value for key, value in os.environ.items() if key != "LD_PRELOAD"}
        environment["TMPDIR"] = self.path("tmp")
        argv = self.argv()
        if limit_blocks:
            argv = ["/bin/sh", "-c", f'ulimit -f {limit_blocks} && exec "$@"', "sh", *argv]
        process = subprocess.Popen(argv, cwd=self.root, env=environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        feeder = None
        if self.mode == "fifo":
            feeder = threading.Thread(target=self.feed_slowly, daemon=True)
            feeder.start()
        return process, feeder

    def feed_slowly(self):
        """Writes the picture into the FIFO in pieces with pauses, so the flip waits for its input."""
        try:
            with open(self.path("in/picture.bmp"), "wb") as fifo:
                with open(self.pictures[0], "rb") as source:
                    for block in iter(lambda: source.read(1 << 16), b""):
                        fifo.write(block)
                        fifo.flush()
                        time.sleep(0.004)
        except OSError:
            pass

    def state(self):
        return {target: file_digest(self.path(target)) for target in self.targets_names()}

    def targets_names(self):
        if self.mode == "batch":
            return [f"in/{index}.bmp" for index in range(len(self.pictures))]
        return ["out/target.bmp"]


def _copy(source, destination):
    with open(source, "rb") as reading, open(destination, "wb") as writing:
        while block := reading.read(1 << 22):
            writing.write(block)


def timed_run(scene, before, after_reference, delay, number, limit_blocks=None):
    """Starts the flip, signals it after `delay` seconds (or lets a file-size limit of `limit_blocks`
    KiB stop it with SIGXFSZ) and answers the problems."""
    expected_folders = {"in": [], "out": ["target.bmp"], "tmp": []}
    if scene.mode == "batch":
        expected_folders.update({"in": [os.path.basename(name) for name in before], "out": []})
    elif scene.mode == "fifo":
        expected_folders["in"] = ["picture.bmp"]
    process, feeder = scene.start(limit_blocks)
    time.sleep(delay)
    if process.poll() is None and not limit_blocks:
        os.kill(process.pid, number)
    try:
        _, stderr = process.communicate(timeout=120)
        status = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        status = None
    if feeder:
        feeder.join(5)
    problems = []
    # Under a file-size limit the library refuses the output before its first byte (exit 3).
    allowed_statuses = (-number, flip_cases.EXIT_CANNOT_WRITE) if limit_blocks else (-number, 0)
    if status is None:
        problems.append("hung after the signal")
    elif status not in allowed_statuses:
        problems.append(f"{flip_cases.describe_status(status)} instead of dying of {signal_name(number)}")
    for target, digest in scene.state().items():
        allowed = (before[target], after_reference[target])
        if status == 0 and digest != after_reference[target]:
            problems.append(f"{target} is not the new picture though the flip answered 0")
        elif digest not in allowed:
            problems.append(f"{target} is neither its old bytes nor the new ones")
    new_pictures = set(after_reference.values())
    for folder, expected in expected_folders.items():
        extra = sorted(set(listing(scene.path(folder))) - set(expected))
        extra = [name for name in extra if not finished_picture_awaiting_rename(scene, folder, name, new_pictures)]
        if extra:
            problems.append(f"left behind in {folder}/: " + ", ".join(extra))
    if problems and stderr:
        problems.append("it said: " + stderr.decode(errors="replace").strip())
    return problems, status


def finished_picture_awaiting_rename(scene, folder, name, new_pictures):
    """A finished picture takes a hidden name beside its target, and the next call renames it over
    the target: a signal that ends the process between those two calls leaves the whole new picture
    under the hidden name. Any other leftover is a fault."""
    return (name.startswith(".bmpsave-") and name.endswith(".tmp") and
            file_digest(scene.path(f"{folder}/{name}")) in new_pictures)


def interrupt_in_time(options, base, tally):
    pictures = os.path.join(base, "pictures")
    os.makedirs(pictures)
    side = int((options.big_mb * 1_000_000 / 3) ** 0.5) // 4 * 4
    big = os.path.join(pictures, "big.bmp")
    with open(big, "wb") as file:
        file.write(make_big_bmp(side, side, 24))
    medium = os.path.join(pictures, "medium.bmp")
    with open(medium, "wb") as file:
        file.write(make_big_bmp(1400, 1200, 24))
    batch_files = []
    for index in range(4):
        path = os.path.join(pictures, f"batch{index}.bmp")
        with open(path, "wb") as file:
            file.write(make_big_bmp(3600 + 16 * index, 3600, 24))
        batch_files.append(path)

    scenes = [
        ("big flip to an existing output", TimedScene(options, os.path.join(base, "time-big"), [big], "existing"),
         SIGNALS),
        ("slow FIFO input", TimedScene(options, os.path.join(base, "time-fifo"), [medium], "fifo"), SIGNALS),
        ("in-place batch of four, two at a time",
         TimedScene(options, os.path.join(base, "time-batch"), batch_files, "batch"), (signal.SIGKILL,)),
    ]
    for title, scene, numbers in scenes:
        before = scene.prepare()
        started = time.monotonic()
        process, feeder = scene.start()
        _, stderr = process.communicate()
        if feeder:
            feeder.join(5)
        took = time.monotonic() - started
        if process.returncode != 0:
            tally.record(f"{title}: the fault-free flip gave exit {process.returncode}",
                         [stderr.decode(errors="replace").strip()])
            continue
        after = scene.state()
        for fraction in (0.1, 0.5, 0.9):
            for number in numbers:
                before = scene.prepare()
                problems, status = timed_run(scene, before, after, took * fraction, number)
                ended = "finished first" if status == 0 else flip_cases.describe_status(status)
                tally.record(f"{title}: {signal_name(number)} after {took * fraction:.2f} s ({ended})", problems)
        if scene.mode == "existing":
            before = scene.prepare()
            limit = os.path.getsize(scene.pictures[0]) // 1024 // 2
            problems, status = timed_run(scene, before, after, 0, signal.SIGXFSZ, limit)
            tally.record(f"{title}: ulimit -f {limit} ({flip_cases.describe_status(status)})", problems)
        print(f"in time: {title}: the fault-free flip took {took:.2f} s")


def main():
    options = parse_arguments()
    refusal = flip_cases.platform_refusal(options)
    if refusal:
        print(f"interruption test skipped: {refusal}")
        return SKIPPED
    started = time.monotonic()
    base = tempfile.mkdtemp(prefix="interruptions-")
    os.chmod(base, 0o755)
    tally = Tally(options.keep)
    parts = options.only.split(",")
    if "calls" in parts:
        interrupt_at_calls(options, base, tally)
        interrupt_promptly(options, base, tally)
    if "strace" in parts:
        interrupt_by_strace(options, base, tally)
        interrupt_while_ending(options, base, tally)
    if "size" in parts:
        interrupt_by_file_size(options, base, tally)
    if "time" in parts:
        interrupt_in_time(options, base, tally)
    if not options.keep or tally.failed == 0:
        flip_cases.remove_tree(base)
    print(f"\ninterruptions: {tally.held + tally.failed} runs, {tally.held} held, {tally.failed} did not hold; "
          f"{time.monotonic() - started:.0f} s")
    return 1 if tally.failed else 0


if __name__ == "__main__":
    sys.exit(main())
