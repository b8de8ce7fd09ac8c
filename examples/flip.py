#!/usr/bin/env python3
"""Mirrors a BMP file with the corvanebmpflip module (pip install . from the repository's root, or
the python3-corvanebmpflip package).

    flip.py [--horizontal] [--resave] INPUT OUTPUT

The flip is exact (every byte of the file but the order of its pixels kept) unless --resave asks for
the picture as the image library saves it again. Exits with 1 and the reason when the flip fails.
"""
import argparse
import sys

import corvanebmpflip


def main():
    parser = argparse.ArgumentParser(description="Mirror a BMP file.")
    parser.add_argument("--horizontal", action="store_true", help="mirror left-to-right")
    parser.add_argument("--resave", action="store_true", help="write the picture as the image library saves it")
    parser.add_argument("input")
    parser.add_argument("output")
    arguments = parser.parse_args()

    direction = "horizontal" if arguments.horizontal else "vertical"
    try:
        corvanebmpflip.flip(arguments.input, arguments.output, direction, exact=not arguments.resave)
    except corvanebmpflip.FlipError as error:
        print(f"flip.py: {error}", file=sys.stderr)
        return 1
    print(f"flipped {arguments.input} into {arguments.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
