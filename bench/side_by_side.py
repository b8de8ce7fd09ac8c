#!/usr/bin/env python3
"""Times one or more bmpflip programs against the safe copy, interleaved: each round runs every
command once, in turn, so that a load that comes and goes on a shared machine weighs on all of them
alike. Prints the median wall time of each and its ratio to the safe copy's, for every picture of
compare.sh at one side, top to bottom and left to right.

  bench/side_by_side.py [--side 4096] [--rounds 21] [--make build/bin/make_bench_image] BMPFLIP...

Each BMPFLIP is a bmpflip program (for instance one built from an earlier commit), with any options
it is to be given, as one word: 'build/bin/bmpflip --resave' times the library's own re-saving flip,
'build/bin/bmpflip' the exact flip."""
import argparse
import os
import statistics
import subprocess
import tempfile
import time

# The row's name, the depth and what else make_bench_image is told about the picture.
PICTURES = [("1", "1", []), ("4", "4", []), ("8, distinct colours", "8", ["distinct"]), ("8, repeated colours", "8", []),
            ("16, 5-6-5", "16", []), ("16, 5-5-5", "16", ["555"]), ("24", "24", []), ("32", "32", [])]


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--make", default="build/bin/make_bench_image")
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_DIR", "/tmp")) as work:
        header = "| depth | direction | safe copy ms | " + " | ".join(
            f"{name} ms | x copy" for name in arguments.programs) + " |"
        print(header)
        print("|---|---|---:|" + "---:|---:|" * len(arguments.programs))
        for name, depth, kind in PICTURES:
            picture = os.path.join(work, "in.bmp")
            subprocess.run([arguments.make, str(arguments.side), str(arguments.side), depth, picture] + kind,
                           check=True)
            for direction in ("vertical", "horizontal"):
                commands = [f"cat '{picture}' > '{work}/copy.tmp' && mv '{work}/copy.tmp' '{work}/copy.bmp'"]
                commands += [f"{program} --{direction} '{picture}' '{work}/out{index}.bmp'"
                             for index, program in enumerate(arguments.programs)]
                for command in commands:
                    timed(command)  # warm-up: input in the page cache, outputs existing
                times = [[] for _ in commands]
                for _ in range(arguments.rounds):
                    for index, command in enumerate(commands):
                        times[index].append(timed(command))
                medians = [1000 * statistics.median(column) for column in times]
                cells = " | ".join(f"{ms:.1f} | {ms / medians[0]:.2f}" for ms in medians[1:])
                print(f"| {name} | {direction} | {medians[0]:.1f} | {cells} |", flush=True)


if __name__ == "__main__":
    main()
