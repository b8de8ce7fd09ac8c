"""System-call faults through strace, to cross-check the shim: strace fails the Nth system call of a
name on the case's input and existing targets (glibc's own reads under fread included), which no
interposed C call can reach."""

import collections
import re
import shutil

TRACE_LINE = re.compile(r"^\d+\s+(\w+)\(")


def find_strace():
    return shutil.which("strace")


def watched_paths(layout):
    """The files strace watches: inputs read from a path and targets that exist before the flip."""
    paths = [layout.path(path) for path in layout.inputs]
    paths += [layout.path(path) for path, before in layout.targets.items() if before is not None]
    if layout.stdin_path:
        paths.append(layout.path(layout.stdin_path))
    return sorted(set(paths))


def _path_options(layout):
    return [option for path in watched_paths(layout) for option in ("-P", path)]


def counting_argv(strace, layout, trace_file):
    return [strace, "-f", "-qq", "-o", trace_file, *_path_options(layout), "--", *layout.argv]


def injecting_argv(strace, layout, trace_file, syscall, errno, n, persistent=False):
    """Fails the Nth call of `syscall` on the watched files (every one from the Nth on, if persistent)."""
    when = f"{n}+" if persistent else str(n)
    return [strace, "-f", "-qq", "-o", trace_file, *_path_options(layout), "-e", f"trace={syscall}", "-e",
            f"inject={syscall}:error={errno}:when={when}", "--", *layout.argv]


def count_calls(trace_file):
    """How many calls of each name the trace holds, as kinds "sys:NAME"."""
    counts = collections.Counter()
    try:
        with open(trace_file) as file:
            for line in file:
                match = TRACE_LINE.match(line)
                if match:
                    counts[f"sys:{match.group(1)}"] += 1
    except OSError:
        pass
    return dict(counts)


def injected_call(trace_file, root):
    """The traced line of the call strace failed, for the report."""
    try:
        with open(trace_file) as file:
            for line in file:
                if "(INJECTED)" in line:
                    return line.strip().replace(root + "/", "")[:160]
    except OSError:
        pass
    return ""
