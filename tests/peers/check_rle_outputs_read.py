#!/usr/bin/env python3
"""A peer reader reads every run-length mirror of a file it reads.

Every RLE4 and RLE8 file under the folders given, and a few small files written here, is flipped by
bmpflip each way (vertically, horizontally, both); wherever bmptopnm reads the input, it must read
the output too. Exits 1 naming the outputs it refuses, 2 on wrong use.

usage: check_rle_outputs_read.py BMPFLIP BMPTOPNM WORK_DIR [FOLDER...]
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


def reads(bmptopnm, path):
    result = subprocess.run([bmptopnm, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return result.returncode == 0


def check(bmpflip, bmptopnm, work, inputs):
    outputs = os.path.join(work, "outputs")
    os.makedirs(outputs, exist_ok=True)
    checked = 0
    refused = []
    read_inputs = [path for path in inputs if reads(bmptopnm, path)]
    for number, path in enumerate(read_inputs):
        for direction, options in DIRECTIONS.items():
            output = os.path.join(outputs, "%d_%s_%s" % (number, direction, os.path.basename(path)))
            flipped = subprocess.run([bmpflip, *options, "-q", path, output], stderr=subprocess.PIPE, text=True)
            if flipped.returncode != 0:
                print("bmpflip refused %s (%s): %s" % (path, direction, flipped.stderr.strip()))
                continue
            checked += 1
            if not reads(bmptopnm, output):
                refused.append("%s (%s) -> %s" % (path, direction, output))
    print("%d run-length inputs, %d read by bmptopnm, %d outputs checked, %d refused by bmptopnm"
          % (len(inputs), len(read_inputs), checked, len(refused)))
    for line in refused:
        print("bmptopnm refuses the mirror of " + line)
    return 1 if refused else 0


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    bmpflip, bmptopnm, work = argv[1:4]
    folders = [folder for folder in argv[4:] if os.path.isdir(folder)]
    inputs = write_small_files(os.path.join(work, "small")) + run_length_files(folders)
    return check(bmpflip, bmptopnm, work, inputs)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
