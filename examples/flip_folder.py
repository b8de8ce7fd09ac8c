#!/usr/bin/env python3
"""Flips every BMP file of a folder into another folder, several at a time on threads (the module
releases the GIL while it flips, so threads flip in parallel).

    flip_folder.py [--horizontal] [-j N] SOURCE_DIR TARGET_DIR

Prints each file that failed with the reason, and exits with 1 when any did.
"""
import argparse
import concurrent.futures
import os
import pathlib
import sys

import corvanebmpflip


def flip_one(source, target_dir, direction="vertical"):
    """Flips `source` into `target_dir` under its own name: (source, None) once written, else
    (source, the reason). One file's failure is its own: the others go on."""
    try:
        corvanebmpflip.flip(source, os.path.join(target_dir, os.path.basename(source)), direction)
        return source, None
    except corvanebmpflip.FlipError as error:
        return source, str(error)


def bmp_files(folder):
    return sorted(str(path) for path in pathlib.Path(folder).iterdir() if path.suffix.lower() == ".bmp")


def flip_folder(source_dir, target_dir, direction="vertical", workers=None):
    """Flips the folder's BMP files on `workers` threads; answers {source: None or the reason}."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        done = pool.map(lambda source: flip_one(source, target_dir, direction), bmp_files(source_dir))
        return dict(done)


def report(results):
    failed = {source: reason for source, reason in results.items() if reason is not None}
    for reason in failed.values():
        print(reason, file=sys.stderr)
    print(f"{len(results) - len(failed)} flipped, {len(failed)} failed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description="Flip every BMP file of a folder into another.")
    parser.add_argument("--horizontal", action="store_true", help="mirror left-to-right")
    parser.add_argument("-j", "--jobs", type=int, default=None, help="files at a time (default: Python's choice)")
    parser.add_argument("source_dir")
    parser.add_argument("target_dir")
    arguments = parser.parse_args()
    direction = "horizontal" if arguments.horizontal else "vertical"
    return report(flip_folder(arguments.source_dir, arguments.target_dir, direction, arguments.jobs))


if __name__ == "__main__":
    sys.exit(main())
