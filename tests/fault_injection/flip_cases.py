"""The flips the fault-injection drivers try, how each one's folder is laid out, how it is run, and
what must hold afterwards: either the fault-free bytes, or a failure that left every existing
target as it was and no temporary file behind, and that the tool put in the right words."""

import dataclasses
import errno
import os
import pwd
import re
import shutil
import subprocess
import sys

from bmp_pictures import MASKS_565, cut_short, make_bmp

EXIT_WRITTEN = 0
EXIT_CANNOT_READ = 1
EXIT_CANNOT_WRITE = 3

STDOUT_FILE = "out/stdout.bin"
STANDARD_INPUT_NAME = "standard input"  # how the tool names '-' in its messages
STANDARD_OUTPUT_NAME = "standard output"
EARLIER_OUTPUT = b"earlier output\n"  # what the file given as standard output already holds


def _pictures():
    small = {
        "1bit": make_bmp(37, 23, 1, 1),
        "4bit": make_bmp(29, 17, 4, 4),
        "8bit": make_bmp(41, 19, 8, 8),
        "16bit-555": make_bmp(23, 13, 16, 16),
        "16bit-565": make_bmp(23, 13, 16, 17, MASKS_565),
        "24bit": make_bmp(31, 21, 24, 24),
        "32bit": make_bmp(19, 11, 32, 32),
    }
    return {
        **small,
        # Several blocks of stored rows (a block holds 256 KiB).
        "big24": make_bmp(700, 400, 24, 7),
        "big32": make_bmp(300, 700, 32, 9),
        # A file that ends early: its missing rows come out white.
        "cut24": cut_short(make_bmp(45, 30, 24, 5), 0.55),
        # What an existing target holds before the flip.
        "old": make_bmp(5, 3, 24, 99),
    }


PICTURES = _pictures()
SMALL_DEPTHS = ("1bit", "4bit", "8bit", "16bit-555", "16bit-565", "24bit", "32bit")


@dataclasses.dataclass(frozen=True)
class Case:
    """One flip. `target` says where the output goes:
    new            a file that does not exist yet
    existing       an existing file (mode 0640) in a writable folder
    foreign        an existing file of user nobody (mode 0640), replaced by root: it keeps its owner
    in-place       --in-place on the input (the host: the input's path as output)
    same-path      the input's path given as output too
    batch          --in-place on each picture, one at a time
    output-dir     --output-dir out on each picture, one at a time
    direct         an existing file the caller (nobody) may write in a folder it may not write
    direct-in-place  in place, the file the caller's and the folder not
    stdout-file    '-' with standard output appending to a file
    stdout-pipe    '-' with standard output a pipe
    `source` says where the input comes from: path, stdin-file ('-' from a file), stdin-pipe."""
    name: str
    pictures: tuple
    target: str
    direction: str = "vertical"
    source: str = "path"
    program: str = "tool"

    @property
    def as_nobody(self):
        return self.target.startswith("direct")

    @property
    def needs_root(self):
        """Switching to user nobody, or giving a file to nobody."""
        return self.as_nobody or self.target == "foreign"


def make_case(program, picture, direction, target, source="path"):
    """A case named after its parts: program-pictures-direction-target[-source]."""
    pictures = picture if isinstance(picture, tuple) else (picture,)
    parts = [program, "+".join(pictures), direction, target] + ([source] if source != "path" else [])
    return Case("-".join(parts), pictures, target, direction, source, program)


_case = make_case


def _case_table():
    cases = [_case("tool", depth, direction, "new") for depth in SMALL_DEPTHS
             for direction in ("vertical", "horizontal")]
    cases += [
        _case("tool", "big24", "vertical", "new"),
        _case("tool", "big24", "horizontal", "existing"),
        _case("tool", "big32", "vertical", "existing"),
        _case("tool", "big32", "horizontal", "new"),
        _case("tool", "8bit", "vertical", "existing"),
        _case("tool", "8bit", "vertical", "in-place"),
        _case("tool", "8bit", "horizontal", "same-path"),
        _case("tool", "24bit", "horizontal", "existing"),
        _case("tool", "24bit", "vertical", "foreign"),
        _case("tool", "cut24", "horizontal", "foreign"),
        _case("tool", "24bit", "horizontal", "in-place"),
        _case("tool", "16bit-565", "vertical", "in-place"),
        _case("tool", ("8bit", "24bit"), "vertical", "batch"),
        _case("tool", ("4bit", "32bit"), "horizontal", "output-dir"),
        _case("tool", "8bit", "vertical", "existing", "stdin-file"),
        _case("tool", "8bit", "horizontal", "existing", "stdin-pipe"),
        _case("tool", "8bit", "vertical", "stdout-file"),
        _case("tool", "8bit", "horizontal", "stdout-pipe"),
        _case("tool", "32bit", "vertical", "stdout-pipe", "stdin-pipe"),
        _case("tool", "big24", "horizontal", "stdout-pipe", "stdin-pipe"),
        _case("tool", "big24", "vertical", "stdout-pipe"),
        _case("tool", "big24", "horizontal", "new", "stdin-pipe"),
        _case("tool", "cut24", "vertical", "new"),
        _case("tool", "cut24", "horizontal", "existing"),
        _case("tool", "cut24", "vertical", "in-place"),
        _case("tool", "24bit", "vertical", "direct"),
        _case("tool", "8bit", "horizontal", "direct-in-place"),
        _case("tool", "big24", "vertical", "direct-in-place"),
        _case("tool", "8bit", "resave", "existing"),
        _case("tool", "big24", "resave", "new", "stdin-pipe"),
        _case("host", "8bit", "vertical", "existing"),
        _case("host", "24bit", "horizontal", "new"),
        _case("host", "32bit", "vertical", "in-place"),
        _case("host", "big24", "vertical", "existing"),
        _case("host", "cut24", "vertical", "existing"),
        _case("host", "16bit-565", "vertical", "direct"),
        _case("host", "4bit", "horizontal", "direct-in-place"),
    ]
    return cases


CASES = _case_table()


@dataclasses.dataclass
class Layout:
    """A case laid out in its own folder, ready to run. Paths are relative to `root`."""
    root: str
    argv: list
    targets: dict  # path -> bytes before the flip, or None where nothing was there
    target_modes: dict  # path -> (permission bits, owner, group) before the flip, for existing targets
    inputs: dict  # path -> bytes, inputs that are not targets and must stay as they were
    folders: dict  # folder -> names it held before the flip
    stdin_bytes: bytes = None
    stdin_path: str = None
    stdout_path: str = None
    capture_stdout: bool = False
    user: tuple = None  # (uid, gid) to run as
    earlier_stdout: bytes = b""
    # The input and the output as the tool names them in its messages; None where it flips several.
    shown_input: str = None
    shown_output: str = None

    def path(self, relative):
        return os.path.join(self.root, relative)


@dataclasses.dataclass
class Outcome:
    """How a run ended and what it left."""
    status: int  # exit status; minus the signal number when a signal ended it; None when it hung
    stdout: bytes
    stderr: bytes
    files: dict  # target path -> bytes now, or None
    modes: dict  # target path -> permission bits now
    inputs: dict
    folders: dict


def nobody_ids():
    entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid


def _write(path, data, mode=0o644, owner=None):
    with open(path, "wb") as file:
        file.write(data)
    os.chmod(path, mode)
    if owner:
        os.chown(path, *owner)


def _folder(path, mode=0o755, owner=None):
    os.mkdir(path)
    os.chmod(path, mode)
    if owner:
        os.chown(path, *owner)


def _picture_name(picture):
    return picture.replace("+", "_") + ".bmp"


def _tool_direction(direction):
    """The tool's options for a case's direction; "resave" flips top-to-bottom as BMPFlip writes it."""
    return {"vertical": ["--vertical"], "horizontal": ["--horizontal"], "resave": ["--resave"]}[direction]


IN_PLACE_TARGETS = ("in-place", "same-path", "batch", "direct-in-place")


def lay_out(case, root, programs):
    """Makes `root` hold the case's folders and files and answers how to run it. The folders are
    root's, so a case run as nobody may write its target, not add a file beside it."""
    nobody = nobody_ids() if case.as_nobody else None
    _folder(root)
    for name in ("in", "out"):
        _folder(os.path.join(root, name))
    # tmp/ is TMPDIR, shim/ where the shim writes its counts and reports.
    for name in ("tmp", "shim"):
        _folder(os.path.join(root, name), 0o700, nobody)
    layout = Layout(root, [], {}, {}, {}, {}, user=nobody)
    names = _lay_out_pictures(case, layout)
    source = names[0]
    if case.source == "stdin-file":
        layout.stdin_path, source = source, "-"
    elif case.source == "stdin-pipe":
        layout.stdin_bytes, source = PICTURES[case.pictures[0]], "-"
    output = _lay_out_output(case, layout, source)
    for path, before in layout.targets.items():
        if before is not None:
            layout.target_modes[path] = _mode_and_owner(layout.path(path))
    layout.argv = _command(case, programs, names, source, output)
    if case.program == "tool" and len(names) == 1 and case.target not in ("batch", "output-dir"):
        layout.shown_input = STANDARD_INPUT_NAME if source == "-" else source
        layout.shown_output = STANDARD_OUTPUT_NAME if output == "-" else output
    layout.folders = {folder: _listing(layout.path(folder)) for folder in (".", "in", "out", "tmp")}
    return layout


def _lay_out_pictures(case, layout):
    """Writes the case's pictures into in/: inputs, or targets too when flipped in place."""
    names = [f"in/{_picture_name(picture)}" for picture in case.pictures]
    in_place = case.target in IN_PLACE_TARGETS
    owner = layout.user if case.target == "direct-in-place" else None
    for name, picture in zip(names, case.pictures):
        _write(layout.path(name), PICTURES[picture], 0o640 if in_place else 0o644, owner)
        (layout.targets if in_place else layout.inputs)[name] = PICTURES[picture]
    return names


def _lay_out_output(case, layout, source):
    """Prepares where the flip writes and answers the OUTPUT argument."""
    output = "out/target.bmp"
    if case.target == "new":
        layout.targets[output] = None
    elif case.target in ("existing", "direct", "foreign"):
        mode = 0o644 if case.target == "direct" else 0o640
        _write(layout.path(output), PICTURES["old"], mode, nobody_ids() if case.target == "foreign" else layout.user)
        layout.targets[output] = PICTURES["old"]
    elif case.target == "output-dir":
        for picture in case.pictures:
            layout.targets[f"out/{_picture_name(picture)}"] = None
    elif case.target == "stdout-file":
        _write(layout.path(STDOUT_FILE), EARLIER_OUTPUT)
        layout.stdout_path, layout.earlier_stdout, output = STDOUT_FILE, EARLIER_OUTPUT, "-"
    elif case.target == "stdout-pipe":
        layout.capture_stdout, output = True, "-"
    else:
        output = source
    return output


def _command(case, programs, names, source, output):
    if case.program == "host":
        return [programs.host, source, output, "0" if case.direction == "vertical" else "1"]
    direction = _tool_direction(case.direction)
    # The tool refuses a file cut short unless asked to fill its missing rows in, as BMPFlip does.
    if any(picture.startswith("cut") for picture in case.pictures):
        direction.append("--fill-missing")
    if case.target in ("in-place", "batch", "direct-in-place"):
        return [programs.tool, *direction, "-j", "1", "--in-place", *names]
    if case.target == "output-dir":
        return [programs.tool, *direction, "-j", "1", "--output-dir", "out", *names]
    return [programs.tool, *direction, source, output]


def _mode_and_owner(path):
    status = os.stat(path)
    return status.st_mode & 0o7777, status.st_uid, status.st_gid


def _describe_mode(mode_and_owner):
    if mode_and_owner is None:
        return "nothing"
    mode, owner, group = mode_and_owner
    return f"mode {mode:04o}, owner {owner}:{group}"


def _listing(folder):
    try:
        return frozenset(os.listdir(folder))
    except OSError:
        return frozenset()


def _read_or_none(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except OSError:
        return None


def child_environment(layout, fault_settings):
    environment = {key: value for key, value in os.environ.items()
                   if not key.startswith("CORVANE_FAULT_") and key != "LD_PRELOAD"}
    environment.update(fault_settings)
    environment["TMPDIR"] = layout.path("tmp")
    environment["LC_ALL"] = "C"
    return environment


def start(layout, environment, **extra):
    """Starts the case's program; the caller feeds its standard input and waits."""
    stdin = subprocess.DEVNULL
    if layout.stdin_path:
        stdin = open(layout.path(layout.stdin_path), "rb")
    elif layout.stdin_bytes is not None:
        stdin = subprocess.PIPE
    stdout = subprocess.DEVNULL
    if layout.stdout_path:
        stdout = open(layout.path(layout.stdout_path), "ab")
    elif layout.capture_stdout:
        stdout = subprocess.PIPE
    options = dict(cwd=layout.root, env=environment, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                   umask=0o022, **extra)
    if layout.user:
        options.update(user=layout.user[0], group=layout.user[1], extra_groups=[])
    try:
        return subprocess.Popen(layout.argv, **options)
    finally:
        for stream in (stdin, stdout):
            if hasattr(stream, "close"):
                stream.close()


def finish(layout, process, timeout):
    """Feeds standard input, waits for the end and collects what the run left."""
    try:
        stdout, stderr = process.communicate(input=layout.stdin_bytes, timeout=timeout)
        status = process.returncode
    except subprocess.TimeoutExpired:
        process.kill()
        stdout, stderr = process.communicate()
        status = None
    return collect(layout, status, stdout or b"", stderr or b"")


def collect(layout, status, stdout, stderr):
    if layout.stdout_path:
        # What the flip appended; None when what the file held before is gone.
        whole = _read_or_none(layout.path(layout.stdout_path)) or b""
        stdout = whole[len(layout.earlier_stdout):] if whole.startswith(layout.earlier_stdout) else None
    files = {path: _read_or_none(layout.path(path)) for path in layout.targets}
    modes = {}
    for path in layout.targets:
        try:
            modes[path] = _mode_and_owner(layout.path(path))
        except OSError:
            pass
    inputs = {path: _read_or_none(layout.path(path)) for path in layout.inputs}
    folders = {folder: _listing(layout.path(folder)) for folder in layout.folders}
    return Outcome(status, stdout, stderr, files, modes, inputs, folders)


def run(layout, environment, timeout=60):
    return finish(layout, start(layout, environment), timeout)


def remove_tree(root):
    shutil.rmtree(root, ignore_errors=True)


# ---- what must hold ------------------------------------------------------------------------------

def describe_difference(expected, actual):
    if actual is None:
        return "missing"
    if expected is None:
        return f"{len(actual)} bytes where there was no file"
    differing = sum(1 for a, b in zip(expected, actual) if a != b)
    first = next((index for index, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected),
                                                                                           len(actual)))
    size = f", {len(actual)} bytes instead of {len(expected)}" if len(expected) != len(actual) else ""
    return f"{differing} bytes differ, the first at offset {first}{size}"


def describe_status(status):
    if status is None:
        return "hung (killed after the time limit)"
    if status < 0:
        return f"killed by signal {-status}"
    return f"exit {status}"


def stdout_problem(layout, reference, outcome):
    """What is wrong with what reached standard output, or None."""
    if not (layout.stdout_path or layout.capture_stdout):
        return None
    written = outcome.stdout
    if written is None:
        return "what the file given as standard output already held was overwritten"
    if outcome.status == EXIT_WRITTEN and written != reference.stdout:
        return f"standard output differs from the fault-free run: {describe_difference(reference.stdout, written)}"
    if outcome.status == EXIT_CANNOT_READ and written:
        return f"{len(written)} bytes reached standard output, yet the input was reported unreadable"
    if outcome.status == EXIT_CANNOT_WRITE and not reference.stdout.startswith(written):
        return ("standard output holds bytes the fault-free run did not write there: "
                + describe_difference(reference.stdout[:len(written)], written))
    return None


def target_problems(layout, reference, outcome, damage_allowed=False):
    problems = []
    several = len(layout.targets) > 1
    for path, before in layout.targets.items():
        now = outcome.files.get(path)
        new = reference.files.get(path)
        if outcome.status == EXIT_WRITTEN:
            if now != new:
                problems.append(f"{path} differs from the fault-free output: {describe_difference(new, now)}")
            elif path in layout.target_modes and outcome.modes.get(path) != layout.target_modes[path]:
                problems.append(f"{path} was written with {_describe_mode(outcome.modes.get(path))} instead of "
                                f"its {_describe_mode(layout.target_modes[path])}")
        elif several and now == new:
            continue  # a batch writes the files it can
        elif damage_allowed and outcome.status == EXIT_CANNOT_WRITE:
            continue
        elif now != before:
            state = "was created" if before is None else "changed"
            problems.append(f"{path} {state} though the flip failed: {describe_difference(before, now)}")
    return problems


def leftovers(layout, outcome):
    """Files that appeared where none should be: anything new that is not a target."""
    found = []
    for folder, before in layout.folders.items():
        now = outcome.folders[folder]
        expected_new = {os.path.basename(path) for path in layout.targets
                        if os.path.dirname(path) == (folder if folder != "." else "")}
        for name in sorted(now - before - expected_new):
            found.append(f"{folder}/{name}" if folder != "." else name)
        for name in sorted(before - now):
            found.append(f"{folder}/{name} vanished")
    return found


def check(layout, reference, outcome, read_must_succeed=False, leftovers_allowed=False, damage_allowed=False):
    """The problems of one run against the fault-free run, as sentences; none when it held.
    `damage_allowed`: a target written in place may be left incomplete by a failed write, as long as
    the flip says it failed (exit 3)."""
    problems = []
    if outcome.status not in (EXIT_WRITTEN, EXIT_CANNOT_READ, EXIT_CANNOT_WRITE):
        problems.append(describe_status(outcome.status))
    elif read_must_succeed and outcome.status != EXIT_WRITTEN:
        problems.append(f"an interrupted read changed the result to exit {outcome.status}")
    problems += target_problems(layout, reference, outcome, damage_allowed)
    stream = stdout_problem(layout, reference, outcome)
    if stream:
        problems.append(stream)
    for path, before in layout.inputs.items():
        if outcome.inputs.get(path) != before:
            problems.append(f"the input {path} changed")
    left = leftovers(layout, outcome)
    if left and not leftovers_allowed:
        problems.append("left behind: " + ", ".join(left))
    return problems


# ---- what the flip must say ----------------------------------------------------------------------

# Whose call failed, and the words the tool puts before that file's name.
# The flips run with TMPDIR set, and a failure of a file there names it.
FAILURE_WORDS = {
    "input": "cannot read BMP file",  # the input, or the copy of a stream's picture it flips from
    "copy": "cannot copy the input to TMPDIR",  # the copy of a stream's picture, being made
    "output": "cannot write BMP file",  # the output, its temporary file beside it, or standard output
    "held": "cannot hold the mirror in TMPDIR",  # the mirror bound for standard output, in TMPDIR
    "staging": "cannot write BMP file",  # a file flipped onto itself in place, copied to TMPDIR first
}

# What a reason says before the system's words, by the role that failed.
REASON_LEAD = {"staging": "no copy of the file could be made in TMPDIR: "}


def _shown(layout, role):
    return layout.shown_output if role in ("output", "held", "staging") else layout.shown_input


def _system_reason(error_name):
    return os.strerror(getattr(errno, error_name))


def expected_message(layout, role, error_name):
    """The one line a flip must print when the call that failed with `error_name` was `role`'s."""
    return (f"bmpflip: {FAILURE_WORDS[role]}: {_shown(layout, role)}: {REASON_LEAD.get(role, '')}"
            f"{_system_reason(error_name)}")


def _what_is_wrong_with(said, layout, role, error_name):
    if "memory" in said:
        return f"a memory reason for a failed {role} call"
    if said.endswith((f": {layout.shown_input}", f": {layout.shown_output}")):
        return "no reason"
    if not said.endswith(f": {_system_reason(error_name)}"):
        return f"a reason other than the system's ({_system_reason(error_name)})"
    for other, words in FAILURE_WORDS.items():
        if words != FAILURE_WORDS[role] and said.startswith(f"bmpflip: {words}:"):
            return f"the words of a failed {other} call for a failed {role} call"
    return f"a name other than the {role}'s ({_shown(layout, role)})"


def message_problems(layout, outcome, role, error_name):
    """What is wrong with the words of a flip that failed because a call of `role` (input, copy,
    output) failed with `error_name`: it must name that file and give the system's reason, no other.
    Nothing to say of a flip that got over the fault, or of one that flips several files."""
    if outcome.status not in (EXIT_CANNOT_READ, EXIT_CANNOT_WRITE) or layout.shown_input is None:
        return []
    said = outcome.stderr.decode(errors="replace").strip()
    expected = expected_message(layout, role, error_name)
    if said == expected:
        return []
    return [f"the message should be {expected!r}: it gave {_what_is_wrong_with(said, layout, role, error_name)}"]


def select_cases(pattern):
    expression = re.compile(pattern) if pattern else None
    return [case for case in CASES if expression is None or expression.search(case.name)]


def platform_refusal(programs):
    """Why fault injection cannot run here, or None."""
    if not sys.platform.startswith("linux"):
        return "not Linux"
    try:
        if not os.confstr("CS_GNU_LIBC_VERSION"):
            return "not glibc"
    except (ValueError, OSError):
        return "not glibc"
    for path in (programs.tool, programs.shim):
        if not os.path.exists(path):
            return f"{path} is missing"
    return None


def add_program_arguments(parser):
    """The programs every driver runs: the tool, the host calling BMPFlip, and the fault shim."""
    parser.add_argument("--tool", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--shim", required=True)
