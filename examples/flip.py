#!/usr/bin/env python3
"""Mirrors a BMP file with BMPFlip, from Python through ctypes.

    flip.py [--library PATH] [--horizontal] INPUT OUTPUT

The shared library is found from --library, then the environment variable CORVANE_BMPFLIP_LIBRARY,
then the system's library search. BMPFlip takes null-terminated UTF-16 paths: each path is encoded
as UTF-16 little-endian with two zero bytes at the end and passed as a char pointer.
"""
import argparse
import ctypes
import ctypes.util
import os
import sys

FLIP_VERTICAL, FLIP_HORIZONTAL = 0, 1
FLIP_FINISHED, FLIP_LOAD_FAILED, FLIP_SAVE_FAILED = 999, 222, 333


def load_library(path):
    path = path or os.environ.get("CORVANE_BMPFLIP_LIBRARY") or ctypes.util.find_library("CorvaneBMPFlip")
    if not path:
        sys.exit("cannot find libCorvaneBMPFlip: pass --library PATH")
    # On Windows BMPFlip is a __stdcall function.
    library = ctypes.WinDLL(path) if os.name == "nt" else ctypes.CDLL(path)
    library.BMPFlip.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int]
    library.BMPFlip.restype = ctypes.c_int
    return library


def utf16_path(path):
    return os.fspath(path).encode("utf-16-le") + b"\0\0"


def main():
    parser = argparse.ArgumentParser(description="Mirror a BMP file with BMPFlip.")
    parser.add_argument("--library", help="path of libCorvaneBMPFlip")
    parser.add_argument("--horizontal", action="store_true", help="mirror left-to-right")
    parser.add_argument("input")
    parser.add_argument("output")
    arguments = parser.parse_args()

    library = load_library(arguments.library)
    direction = FLIP_HORIZONTAL if arguments.horizontal else FLIP_VERTICAL
    result = library.BMPFlip(utf16_path(arguments.input), utf16_path(arguments.output), direction)
    if result == FLIP_FINISHED:
        print(f"flipped {arguments.input} into {arguments.output}")
        return 0
    failed = f"read {arguments.input}" if result == FLIP_LOAD_FAILED else f"write {arguments.output}"
    print(f"cannot {failed} (result {result})", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
