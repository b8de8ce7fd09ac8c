#!/usr/bin/env python3
"""Runs the README's C and Python code blocks against an installed tree.

Every ```c block is compiled as a program of its own (C99 with -Wall -Wextra -Wpedantic -Werror, or
the standard a first-line comment names: "/* C11: ... */") against the installed headers and both
libraries (pkg-config corvanebmpflip corvanebmpimage), and run; every ```python block is run with
the python3 running this script, with CORVANE_PYTHONPATH (when set) put before PYTHONPATH. Each
runs in a fresh folder holding in.bmp and samples/arrow.bmp (the sample picture), with the installed
library folder in LD_LIBRARY_PATH, and must exit with 0.

A block that is not meant to run says so on its first line, with the reason: "// not run: REASON"
or "/* not run: REASON */" in C, "# not run: REASON" in Python. Such blocks are listed, never
skipped silently.

  run_readme_blocks.py --pkgconfig-dir PREFIX/lib/pkgconfig [README.md]

Exit status: 0 when every block that runs passed, 1 otherwise.
"""

import argparse
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE_ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLE = SOURCE_ROOT / "samples" / "arrow.bmp"
FENCE = re.compile(r"^```(\w*)\s*$")
LANGUAGES = ("c", "python")
NOT_RUN = re.compile(r"^\s*(?://|/\*|#)\s*not run:\s*(.+?)\s*(?:\*/)?\s*$")
STANDARD = re.compile(r"^\s*(?://|/\*)\s*C(99|11|17)\b")
STRICT_FLAGS = ["-Wall", "-Wextra", "-Wpedantic", "-Werror"]


def code_blocks(text):
    """(language, first line number, code) of every fenced block in a language run here."""
    blocks = []
    language = None
    for number, line in enumerate(text.splitlines(), 1):
        fence = FENCE.match(line)
        if language is None and fence:
            language, start, lines = fence.group(1), number + 1, []
        elif language is not None and line.strip() == "```":
            if language in LANGUAGES:
                blocks.append((language, start, "\n".join(lines) + "\n"))
            language = None
        elif language is not None:
            lines.append(line)
    return blocks


def pkg_config(options, *arguments):
    environment = dict(os.environ, PKG_CONFIG_PATH=options.pkgconfig_dir)
    words = subprocess.run(["pkg-config", *arguments], env=environment, check=True, capture_output=True,
                           text=True).stdout.split()
    return words


def run_c(options, code, folder, environment):
    source = folder / "block.c"
    source.write_text(code)
    standard = STANDARD.match(first_line(code))
    command = [options.cc, f"-std=c{standard.group(1) if standard else '99'}", *STRICT_FLAGS, str(source), "-o",
               str(folder / "block"), *options.link_flags, f"-Wl,-rpath,{options.libdir}"]
    built = subprocess.run(command, cwd=folder, capture_output=True, text=True)
    if built.returncode != 0:
        return f"does not compile: {shlex.join(command)}\n{built.stderr}"
    return run([str(folder / "block")], folder, environment)


def run_python(code, folder, environment):
    script = folder / "block.py"
    script.write_text(code)
    return run([sys.executable, str(script)], folder, environment)


def run(command, folder, environment):
    ran = subprocess.run(command, cwd=folder, env=environment, capture_output=True, text=True, timeout=120)
    if ran.returncode != 0:
        return f"exits with {ran.returncode}\n{ran.stdout}{ran.stderr}"
    return None


def first_line(code):
    return code.splitlines()[0] if code.strip() else ""


def block_environment(options):
    environment = dict(os.environ)
    environment["LD_LIBRARY_PATH"] = os.pathsep.join(filter(None, [options.libdir,
                                                                   environment.get("LD_LIBRARY_PATH")]))
    python_path = [environment.get("CORVANE_PYTHONPATH"), environment.get("PYTHONPATH")]
    if any(python_path):
        environment["PYTHONPATH"] = os.pathsep.join(filter(None, python_path))
    return environment


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pkgconfig-dir", required=True, help="the installed tree's lib/pkgconfig folder")
    parser.add_argument("--cc", default=os.environ.get("CC", "cc"), help="the C compiler (default: $CC, else cc)")
    parser.add_argument("readme", nargs="?", default=str(SOURCE_ROOT / "README.md"))
    options = parser.parse_args()
    if shutil.which("pkg-config") is None:
        print("run_readme_blocks: pkg-config is needed")
        return 1
    options.link_flags = pkg_config(options, "--cflags", "--libs", "corvanebmpflip", "corvanebmpimage")
    options.libdir = pkg_config(options, "--variable=libdir", "corvanebmpflip")[0]

    blocks = code_blocks(pathlib.Path(options.readme).read_text(encoding="utf-8"))
    environment = block_environment(options)
    name = pathlib.Path(options.readme).name
    failed = ran = 0
    for language, line, code in blocks:
        where = f"{name}:{line} ({language})"
        not_run = NOT_RUN.match(first_line(code))
        if not_run:
            print(f"not run  {where}: {not_run.group(1)}")
            continue
        with tempfile.TemporaryDirectory(prefix="readme-block-") as scratch:
            folder = pathlib.Path(scratch)
            shutil.copyfile(SAMPLE, folder / "in.bmp")
            # Blocks written to run from the repository's root name the sample by its own path.
            (folder / "samples").mkdir()
            shutil.copyfile(SAMPLE, folder / "samples" / "arrow.bmp")
            problem = (run_c(options, code, folder, environment) if language == "c" else
                       run_python(code, folder, environment))
        ran += 1
        if problem:
            failed += 1
            print(f"FAILED   {where}: {problem}")
        else:
            print(f"passed   {where}")
    print(f"README blocks: {ran} run, {ran - failed} passed, {failed} failed, {len(blocks) - ran} marked not run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
