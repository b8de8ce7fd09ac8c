#!/usr/bin/env python3
"""A peer reader reads every run-length mirror of a file it reads.

Every RLE4 and RLE8 file under the folders given, and a few small files written here, is flipped by
bmpflip each way (vertically, horizontally, both); wherever a reader reads the input, it must read
the output too. The readers: netpbm's bmptopnm, and Pillow under a Python that has it. Exits 1
naming the outputs a reader refuses, 2 on wrong use.

usage: check_rle_outputs_read.py BMPFLIP WORK_DIR [--bmptopnm PATH] [--pillow PYTHON] [FOLDER...]
Folders that do not exist are passed over.
"""

import os
import struct
import subprocess
import sys

RLE8 = 1
RLE4 = 2
DIRECTIONS = {"vertical": [], "horizontal": ["--horizontal"], "both": ["--both"]}


def run_length_compression(path):
    """The file's compression when it is run-length, else None."""
    try:
        with open(path, "rb") as file:
            head = file.read(34)
    except OSError:
        return None
    if len(head) < 34 or head[:2] != b"BM":
        return None
    header_size = struct.unpack_from("<I", head, 14)[0]
    if header_size < 20:  # 12-byte headers hold no compression
        return None
    compression = struct.unpack_from("<I", head, 30)[0]
    return compression if compression in (RLE8, RLE4) else None


def small_file(width, height, depth, stream):
    """A BMP with a 40-byte info header, a grey colour table and `stream` as its pixels."""
    colours = 1 << depth
    table = b"".join(bytes((i * 255 // (colours - 1),) * 3 + (0,)) for i in range(colours))
    offset = 14 + 40 + len(table)
    compression = RLE8 if depth == 8 else RLE4
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, compression, len(stream), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(stream), 0, 0, offset)
    return head + info + table + bytes(stream)


# Pictures whose mirrors end in skipped pixels: rows that end early, rows skipped whole at the top
# and at the bottom, at both depths.
SMALL_FILES = {
    "rle8_1x2_bottom_row_skipped": (1, 2, 8, [0, 0, 1, 1, 0, 0, 0, 1]),
    "rle8_3x3_rows_end_early": (3, 3, 8, [1, 5, 0, 0, 2, 7, 0, 0, 3, 9, 0, 1]),
    "rle8_4x4_top_rows_skipped": (4, 4, 8, [4, 3, 0, 0, 2, 6, 0, 1]),
    "rle8_4x4_bottom_rows_skipped": (4, 4, 8, [0, 0, 0, 0, 0, 0, 3, 8, 0, 0, 0, 1]),
    "rle8_5x3_delta_and_holes": (5, 3, 8, [1, 1, 0, 2, 2, 1, 2, 4, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1]),
    "rle4_1x2_bottom_row_skipped": (1, 2, 4, [0, 0, 1, 0x10, 0, 0, 0, 1]),
    "rle4_6x4_top_rows_skipped": (6, 4, 4, [6, 0x12, 0, 0, 3, 0x44, 0, 1]),
    "rle4_6x4_bottom_rows_skipped": (6, 4, 4, [0, 0, 0, 0, 4, 0x5A, 0, 0, 2, 0x11, 0, 1]),
}


def write_small_files(folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, (width, height, depth, stream) in SMALL_FILES.items():
        path = os.path.join(folder, name + ".bmp")
        with open(path, "wb") as file:
            file.write(small_file(width, height, depth, stream))
        paths.append(path)
    return paths


def run_length_files(folders):
    paths = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            paths += [os.path.join(root, name) for name in sorted(names)]
    return sorted(path for path in paths if run_length_compression(path) is not None)


PILLOW_READS = """
import sys
from PIL import Image
for path in sys.argv[1:]:
    try:
        with Image.open(path) as picture:
            picture.load()
        print(path)
    except Exception:
        pass
"""


def read_by_bmptopnm(bmptopnm, paths):
    """The paths bmptopnm reads."""
    return {path for path in paths
            if subprocess.run([bmptopnm, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0}


def read_by_pillow(python, paths):
    """The paths Pillow reads, all asked of one Python process."""
    result = subprocess.run([python, "-c", PILLOW_READS, *paths], stdout=subprocess.PIPE, text=True, check=True)
    return set(result.stdout.splitlines())


def flip_each_way(bmpflip, inputs, outputs):
    """(input, direction, output) for every mirror bmpflip writes."""
    os.makedirs(outputs, exist_ok=True)
    flips = []
    for number, path in enumerate(inputs):
        for direction, options in DIRECTIONS.items():
            output = os.path.join(outputs, "%d_%s_%s" % (number, direction, os.path.basename(path)))
            flipped = subprocess.run([bmpflip, *options, "-q", path, output], stderr=subprocess.PIPE, text=True)
            if flipped.returncode != 0:
                print("bmpflip refused %s (%s): %s" % (path, direction, flipped.stderr.strip()))
                continue
            flips.append((path, direction, output))
    return flips


def check(name, read, inputs, flips):
    read_inputs = read(inputs)
    checked = [flip for flip in flips if flip[0] in read_inputs]
    read_outputs = read([output for _, _, output in checked])
    refused = [flip for flip in checked if flip[2] not in read_outputs]
    print("%s: %d run-length inputs, %d read, %d of their mirrors checked, %d refused"
          % (name, len(inputs), len(read_inputs), len(checked), len(refused)))
    for path, direction, output in refused:
        print("%s refuses the mirror of %s (%s) -> %s" % (name, path, direction, output))
    return not refused


def main(argv):
    arguments = argv[1:]
    readers = {}
    for option in ("--bmptopnm", "--pillow"):
        while option in arguments:
            at = arguments.index(option)
            if at + 1 >= len(arguments):
                print(__doc__.strip(), file=sys.stderr)
                return 2
            readers[option[2:]] = arguments[at + 1]
            del arguments[at:at + 2]
    if len(arguments) < 2 or not readers:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bmpflip, work = arguments[:2]
    folders = [folder for folder in arguments[2:] if os.path.isdir(folder)]
    inputs = write_small_files(os.path.join(work, "small")) + run_length_files(folders)
    flips = flip_each_way(bmpflip, inputs, os.path.join(work, "outputs"))
    ways = {"bmptopnm": read_by_bmptopnm, "pillow": read_by_pillow}
    passed = [check(name, lambda paths, way=ways[name], program=program: way(program, paths), inputs, flips)
              for name, program in readers.items()]
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
