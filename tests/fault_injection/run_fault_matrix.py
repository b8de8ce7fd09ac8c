#!/usr/bin/env python3
"""Fails file calls of the tool and of BMPFlip one at a time and checks what each flip then does.

For every case of flip_cases.py the flip runs once without a fault, through the shim in counting
mode: its output is the reference and the shim says how many calls of each kind it made. Then, for
every kind, every call number N up to that count and every error number, the flip runs again with
the Nth call of that kind failed. Each run must either succeed (exit 0) with the reference bytes
(an existing target keeping its mode and owner), or fail (exit 1: input unreadable, exit 3: output unwritable) with every existing target as it
was, no new target, and nothing left in any folder or in TMPDIR. An interrupted read (EINTR) must
not change the result at all. Leftovers after a failed unlink are reported but not held against
the flip: nothing can remove a file when removing fails. Nor is a target that must be written in
place (its folder takes no new file from the caller) held to its old bytes when a write, flush,
seek, sync, truncation or close of that very target fails: once its bytes are being overwritten
such a failure can leave it incomplete, and the flip must then answer 3. Every earlier fault
(opening, reserving the space, reading) must leave it untouched.

A flip that fails because a read or a write failed with EIO or ENOSPC must also say so in words:
one line naming the file whose call failed ("standard input" or "standard output" for '-') with the
system's reason, never another reason, none at all, or a read's words for a failed write and the
other way round. A read of the copy a stream's picture is flipped from is a read of the input.

Where strace is installed, some cases (--strace-cases) are also failed one system call at a time
on their input and existing targets (kinds sys:NAME): glibc's own reads beneath fread, the stat
and fcntl calls, which the shim does not see.

The sweep above is the full one (--sweep full, or CORVANE_FAULT_SWEEP=full in the environment, as
CI sets it). The default is a sample of it: every case and every kind of call each case makes, but
only the first call of each kind, its last and one halfway between, each failed with one error
number, the error numbers taken in turn from call to call and from case to case.

Exit status: 0 when every run held, 1 when any did not, 77 when the shim cannot work here.

  run_fault_matrix.py --tool build/bin/bmpflip --host build/bin/fault_flip_host \\
                      --shim build/lib/fault_shim.so [--case REGEX] [--kind read,write] \\
                      [--errno EIO] [--n 3,4] [--persistent] [--keep] [--all-failures]
                      [--sweep sample|full]
"""

import argparse
import collections
import concurrent.futures
import dataclasses
import os
import re
import shlex
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the source tree stays free of __pycache__

import flip_cases
import strace_faults

# Calls on a target written in place that may fail after its first bytes were overwritten.
IN_PLACE_WRITE_KINDS = ("write", "flush", "seek", "tell", "sync", "truncate", "close")
# The same through strace, which names the descriptor only: any of these calls in such a case.
IN_PLACE_WRITE_SYSTEM_CALLS = ("sys:write", "sys:pwrite64", "sys:lseek", "sys:fsync", "sys:fdatasync",
                               "sys:ftruncate", "sys:close")
KINDS = ("open", "read", "write", "seek", "tell", "flush", "close", "allocate", "truncate", "link", "rename",
         "chmod", "chown", "sync", "unlink")
ERRNOS = ("EIO", "ENOSPC", "EINTR")
SKIPPED = 77
# Failed reads and writes of these errors must come out in words: the file whose call failed and the
# system's reason, nothing else. A multi-block flip of each kind of input and output has every such
# call failed, not only a spread of them.
WORDED_KINDS = ("read", "write")
SWEEP_VARIABLE = "CORVANE_FAULT_SWEEP"
SWEEPS = ("sample", "full")
WORDED_SYSTEM_CALLS = {"sys:read": "read", "sys:pread64": "read", "sys:readv": "read", "sys:preadv": "read",
                       "sys:write": "write", "sys:pwrite64": "write", "sys:writev": "write", "sys:pwritev": "write"}
WORDED_ERRNOS = ("EIO", "ENOSPC")
EVERY_CALL_CASES = ("tool-big24-horizontal-existing", "tool-big24-vertical-stdout-pipe",
                    "tool-big24-horizontal-new-stdin-pipe", "tool-big24-horizontal-stdout-pipe-stdin-pipe")
# Where a call the shim failed worked: "... on fd 3 in/big24.bmp (pid 7)" or "... on out/x.bmp (pid 7)".
FAILED_CALL_FILE = re.compile(r" on (?:fd (\d+) )?(.*) \(pid \d+\)$")
# The cases whose system calls strace fails too: both ways of flipping, in place, a target written
# in place, the host program.
STRACE_CASES = (r"^(tool-(1bit|32bit)-vertical-new|tool-8bit-vertical-(existing|in-place)|tool-big(24|32)-.*-existing|"
                r"tool-16bit-565-vertical-in-place|tool-cut24-vertical-in-place|tool-.*direct.*|host-.*)$")


@dataclasses.dataclass(frozen=True)
class Fault:
    case: flip_cases.Case
    kind: str
    n: int
    errno: str


@dataclasses.dataclass
class Result:
    fault: Fault
    problems: list
    status: int
    fired: str
    notes: list
    kept: str = None


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    flip_cases.add_program_arguments(parser)
    parser.add_argument("--case", default="", help="only the cases whose name matches this regular expression")
    parser.add_argument("--kind", default=",".join(KINDS + ("sys",)),
                        help="comma-separated kinds of call to fail; 'sys' for every system call strace saw, "
                             "sys:NAME for one")
    parser.add_argument("--errno", default=",".join(ERRNOS), help="comma-separated error numbers")
    parser.add_argument("--n", default="", help="comma-separated call numbers instead of every one")
    parser.add_argument("--all-n-up-to", type=int, default=40,
                        help="every call number up to this one, then a spread up to the count")
    parser.add_argument("--spread", type=int, default=16, help="call numbers tried beyond --all-n-up-to")
    parser.add_argument("--persistent", action="store_true", help="fail every call of the kind from the Nth on")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", action="store_true", help="keep the folders of runs that did not hold")
    parser.add_argument("--all-failures", action="store_true", help="describe every run that did not hold")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    parser.add_argument("--sweep", default=os.environ.get(SWEEP_VARIABLE) or "sample",
                        help=f"'full': every call number as above; 'sample' (the default, unless {SWEEP_VARIABLE} "
                             "says otherwise): the first, middle and last call of each kind, one error number each")
    parser.add_argument("--strace-cases", default=STRACE_CASES,
                        help="cases also failed at system calls through strace (regular expression; '' for none)")
    options = parser.parse_args()
    if options.sweep not in SWEEPS:
        parser.error(f"--sweep (or {SWEEP_VARIABLE}) must be one of {', '.join(SWEEPS)}, not {options.sweep!r}")
    for program in ("tool", "host", "shim"):
        setattr(options, program, os.path.abspath(getattr(options, program)))
    return options


def call_numbers(count, all_up_to, spread):
    """Every N up to `all_up_to`, then `spread` numbers evenly up to the count itself."""
    numbers = list(range(1, min(count, all_up_to) + 1))
    if count > all_up_to:
        step = (count - all_up_to) / spread
        numbers += sorted({min(count, all_up_to + max(1, round(step * (index + 1)))) for index in range(spread)})
    return numbers


def sampled_call_numbers(count):
    """The first call, the last and one halfway between."""
    return sorted({1, (count + 1) // 2, count}) if count else []


def chosen_call_numbers(options, case, kind, count):
    if options.n:
        return [int(n) for n in options.n.split(",")]
    if options.sweep == "sample":
        return sampled_call_numbers(count)
    if kind in WORDED_KINDS and case.name in EVERY_CALL_CASES:
        return list(range(1, count + 1))
    return call_numbers(count, options.all_n_up_to, options.spread)


def read_counts(path):
    counts = {}
    try:
        with open(path) as file:
            for line in file:
                kind, number = line.split()
                counts[kind] = int(number)
    except OSError:
        return None
    return counts


def shim_settings(options, layout, fault=None):
    settings = {"LD_PRELOAD": os.path.abspath(options.shim),
                "CORVANE_FAULT_COUNTS": layout.path("shim/counts"),
                "CORVANE_FAULT_REPORT": layout.path("shim/report")}
    if fault:
        settings.update(CORVANE_FAULT_KIND=fault.kind, CORVANE_FAULT_AT=str(fault.n), CORVANE_FAULT_ERRNO=fault.errno)
        if options.persistent:
            settings["CORVANE_FAULT_PERSIST"] = "1"
    return settings


def read_report(layout):
    try:
        with open(layout.path("shim/report")) as file:
            return file.read().strip().replace(layout.root + "/", "")
    except OSError:
        return ""


@dataclasses.dataclass
class Reference:
    outcome: flip_cases.Outcome
    counts: dict


def make_reference(options, case, base):
    """The fault-free run of a case: its output and its calls of each kind."""
    layout = flip_cases.lay_out(case, os.path.join(base, f"{case.name}-reference"), options)
    outcome = flip_cases.run(layout, flip_cases.child_environment(layout, shim_settings(options, layout)))
    counts = read_counts(layout.path("shim/counts"))
    if counts is not None and options.strace and re.search(options.strace_cases, case.name):
        counts.update(count_system_calls(options, case, base))
    problems = []
    if outcome.status != flip_cases.EXIT_WRITTEN:
        problems.append(f"the fault-free flip gave {flip_cases.describe_status(outcome.status)}: "
                        + outcome.stderr.decode(errors="replace").strip())
    left = flip_cases.leftovers(layout, outcome)
    if left:
        problems.append("the fault-free flip left behind: " + ", ".join(left))
    flip_cases.remove_tree(layout.root)
    return Reference(outcome, counts), problems


def count_system_calls(options, case, base):
    layout = flip_cases.lay_out(case, os.path.join(base, f"{case.name}-strace-reference"), options)
    trace = layout.path("shim/trace")
    layout.argv = strace_faults.counting_argv(options.strace, layout, trace)
    flip_cases.run(layout, flip_cases.child_environment(layout, {}))
    counts = strace_faults.count_calls(trace)
    flip_cases.remove_tree(layout.root)
    return counts


def run_fault(options, fault, reference, base, serial):
    layout = flip_cases.lay_out(fault.case, os.path.join(base, f"run-{serial}"), options)
    if fault.kind.startswith("sys:"):
        trace = layout.path("shim/trace")
        layout.argv = strace_faults.injecting_argv(options.strace, layout, trace, fault.kind[4:], fault.errno,
                                                   fault.n, options.persistent)
        outcome = flip_cases.run(layout, flip_cases.child_environment(layout, {}))
        fired = strace_faults.injected_call(trace, layout.root)
    else:
        environment = flip_cases.child_environment(layout, shim_settings(options, layout, fault))
        outcome = flip_cases.run(layout, environment)
        fired = read_report(layout)
    # One interrupted read is tried again; endless interruptions may end the flip.
    read_interrupted = fault.kind in ("read", "sys:read") and fault.errno == "EINTR" and not options.persistent
    damage_allowed = fault.case.as_nobody and (fault.kind in IN_PLACE_WRITE_SYSTEM_CALLS or (
        fault.kind in IN_PLACE_WRITE_KINDS and any(f" {target} (pid" in fired for target in layout.targets)))
    problems = flip_cases.check(layout, reference.outcome, outcome, read_must_succeed=read_interrupted,
                                leftovers_allowed=fault.kind == "unlink", damage_allowed=damage_allowed)
    role = failed_role(fault, layout, fired) if fault.errno in WORDED_ERRNOS else None
    if role:
        problems += flip_cases.message_problems(layout, outcome, role, fault.errno)
    notes = flip_cases.leftovers(layout, outcome) if fault.kind == "unlink" else []
    message = outcome.stderr.decode(errors="replace").strip()
    if problems and message:
        problems.append(f"it said: {message}")
    result = Result(fault, problems, outcome.status, fired, notes)
    if problems and options.keep:
        result.kept = layout.root
    else:
        flip_cases.remove_tree(layout.root)
    return result


def failed_role(fault, layout, fired):
    """Whose call the fault failed, as the tool must name it: "input", "copy" (the copy of a
    stream's picture being made), "output", "held" (the mirror bound for standard output, held in
    TMPDIR), "staging" (the copy of a file flipped onto itself in place); None when it cannot be told."""
    if fault.kind in WORDED_SYSTEM_CALLS:
        # strace fails calls on the input and the existing targets only.
        return "input" if WORDED_SYSTEM_CALLS[fault.kind] == "read" else "output"
    match = FAILED_CALL_FILE.search(fired)
    if fault.kind not in WORDED_KINDS or not match:
        return None
    descriptor, where = match.groups()
    stream_input = fault.case.source != "path"
    if descriptor == "0":
        return "input"
    if descriptor == "1" or where.startswith("out/"):
        return "output"
    if where.startswith("in/"):
        # The input itself; written in place, or a temporary file beside it, the output.
        return "input" if fault.kind == "read" else "output"
    if where.startswith("tmp/"):
        # A stream's picture is copied there and flipped from; a mirror bound for standard output
        # that cannot take it directly is written there and read back.
        if stream_input:
            return "input" if fault.kind == "read" else "copy"
        if layout.shown_output == flip_cases.STANDARD_OUTPUT_NAME:
            return "held"
        # Read back while the file is rewritten, the copy fails the output with the system's words.
        return "output" if fault.kind == "read" else "staging"
    return None


def reproduce_command(options, fault):
    here = os.path.abspath(__file__)
    words = [sys.executable, here, "--tool", options.tool, "--host", options.host, "--shim", options.shim,
             "--case", f"^{fault.case.name}$", "--kind", fault.kind, "--n", str(fault.n), "--errno", fault.errno]
    if options.persistent:
        words.append("--persistent")
    return " ".join(shlex.quote(word) for word in words + ["--keep"])


def print_failures(options, results):
    groups = collections.defaultdict(list)
    for result in results:
        if result.problems:
            groups[(result.fault.case.name, result.fault.kind, result.fault.errno)].append(result)
    for (case, kind, errno), failed in sorted(groups.items()):
        shown = failed if options.all_failures else failed[:1]
        numbers = ",".join(str(result.fault.n) for result in failed)
        print(f"\nFAIL {case}: {kind} #{numbers} failed with {errno}")
        for result in shown:
            print(f"  {kind} #{result.fault.n} {errno}: {flip_cases.describe_status(result.status)}")
            for problem in result.problems:
                print(f"    - {problem}")
            if result.fired:
                print(f"    failed call: {result.fired}")
            if result.kept:
                print(f"    kept: {result.kept}")
        print(f"  reproduce: {reproduce_command(options, failed[0].fault)}")


def print_matrix(results):
    """Cases down, kinds across: runs tried, and how many did not hold."""
    tried = collections.Counter()
    failed = collections.Counter()
    for result in results:
        key = (result.fault.case.name, result.fault.kind)
        tried[key] += 1
        failed[key] += bool(result.problems)
    cases = sorted({result.fault.case.name for result in results})
    seen = {result.fault.kind for result in results}
    kinds = [kind for kind in KINDS if kind in seen] + sorted(kind for kind in seen if kind.startswith("sys:"))
    width = max([len(case) for case in cases] + [4])
    column = max([len(kind) for kind in kinds] + [8]) + 2
    print("\nFault matrix: runs per case and kind of call (all error numbers); 'F/T' = F of T did not hold")
    print("case".ljust(width) + "".join(kind.rjust(column) for kind in kinds))
    for case in cases:
        cells = []
        for kind in kinds:
            total, bad = tried[(case, kind)], failed[(case, kind)]
            cells.append(("-" if total == 0 else f"{bad}/{total}" if bad else str(total)).rjust(column))
        print(case.ljust(width) + "".join(cells))
    by_errno = collections.Counter(result.fault.errno for result in results)
    bad_errno = collections.Counter(result.fault.errno for result in results if result.problems)
    print("by error number: " + ", ".join(f"{errno} {by_errno[errno] - bad_errno[errno]} held of {by_errno[errno]}"
                                          for errno in sorted(by_errno)))


def main():
    options = parse_arguments()
    if options.list:
        for case in flip_cases.CASES:
            print(case.name)
        return 0
    refusal = flip_cases.platform_refusal(options)
    if refusal:
        print(f"fault injection skipped: {refusal}")
        return SKIPPED
    cases = flip_cases.select_cases(options.case)
    if os.geteuid() != 0:
        skipped = [case.name for case in cases if case.needs_root]
        if skipped:
            print("skipped (they switch to user nobody or give it files, which needs root): " + ", ".join(skipped))
        cases = [case for case in cases if not case.needs_root]
    if not cases:
        print(f"no case matches {options.case!r}")
        return 1
    kinds = [kind for kind in options.kind.split(",") if kind]
    options.strace = strace_faults.find_strace() if options.strace_cases else None
    if options.strace_cases and not options.strace:
        print("strace not found: no system-call faults")
    errnos = [errno for errno in options.errno.split(",") if errno]
    started = time.monotonic()
    base = tempfile.mkdtemp(prefix="fault-matrix-")
    os.chmod(base, 0o755)
    failures_before = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        references = dict(zip(cases, pool.map(lambda case: make_reference(options, case, base), cases)))
        if all(reference.counts is None for reference, _ in references.values()):
            print("fault injection skipped: the shim was not loaded (LD_PRELOAD has no effect here)")
            flip_cases.remove_tree(base)
            return SKIPPED
        faults = []
        for case_index, (case, (reference, problems)) in enumerate(references.items()):
            if problems or reference.counts is None:
                failures_before.append((case.name, problems or ["the shim wrote no counts"]))
                continue
            system_kinds = sorted(kind for kind in reference.counts if kind.startswith("sys:"))
            chosen = [kind for kind in kinds if not kind.startswith("sys")]
            chosen += [kind for kind in system_kinds if "sys" in kinds or kind in kinds]
            for kind in chosen:
                numbers = chosen_call_numbers(options, case, kind, reference.counts.get(kind, 0))
                if options.sweep == "sample" and not options.n:
                    faults += [Fault(case, kind, n, errnos[(case_index + index) % len(errnos)])
                               for index, n in enumerate(numbers)]
                else:
                    faults += [Fault(case, kind, n, errno) for n in numbers for errno in errnos]
        futures = [pool.submit(run_fault, options, fault, references[fault.case][0], base, serial)
                   for serial, fault in enumerate(faults)]
        results = [future.result() for future in futures]
    if not options.keep or not any(result.kept for result in results):
        flip_cases.remove_tree(base)

    for name, problems in failures_before:
        print(f"\nFAIL {name}: " + "; ".join(problems))
    print_failures(options, results)
    notes = [result for result in results if result.notes]
    if notes:
        print(f"\nnote: {len(notes)} runs with a failed unlink left files behind (not held against them), "
              f"e.g. {notes[0].fault.case.name} unlink #{notes[0].fault.n}: {', '.join(notes[0].notes)}")
    print_matrix(results)
    failed = sum(1 for result in results if result.problems)
    print(f"\nfault matrix ({options.sweep} sweep): {len(cases)} cases, {len(results)} runs, {len(results) - failed} held, {failed} did not"
          f" hold, {len(failures_before)} cases failed without a fault; {time.monotonic() - started:.0f} s")
    return 1 if failed or failures_before else 0


if __name__ == "__main__":
    sys.exit(main())
