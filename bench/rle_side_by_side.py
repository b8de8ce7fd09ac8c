#!/usr/bin/env python3
"""Times bmpflip's exact flip of run-length files (RLE8, RLE4) against the safe copy and, where it is
installed, ImageMagick's `convert IN -flip|-flop -compress RLE OUT`, interleaved round by round as
side_by_side.py does. Prints the median wall time of each, its ratio to the safe copy and the input's
megapixels per second, and each output's stream length against the input's.

  bench/rle_side_by_side.py [--side 4096] [--rounds 15] BMPFLIP

The pictures are written here: bands of a few colours with runs of every length and stretches of
single pixels, as drawings and screenshots compress, encoded with runs where three or more pixels
repeat and absolute runs elsewhere."""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import tempfile
import time


def picture_rows(side, seed):
    generator = random.Random(seed)
    for _ in range(side):
        row, left = [], side
        while left > 0:
            length = min(left, generator.choice((1, 1, 2, 3, 5, 8, 20, 60, 200)))
            colour = generator.randrange(16)
            row += [colour] * length if length > 2 else [generator.randrange(16) for _ in range(length)]
            left -= length
        yield row


def encode_row(row, depth):
    """Encoded runs for three or more equal pixels, absolute runs of three or more otherwise."""
    out, index = bytearray(), 0
    while index < len(row):
        run = 1
        while index + run < len(row) and run < 255 and row[index + run] == row[index]:
            run += 1
        if run >= 3 or len(row) - index < 3:
            value = row[index] if depth == 8 else row[index] << 4 | row[index]
            out += bytes((run, value))
            index += run
            continue
        end = index
        while end < len(row) and end - index < 255:
            if end + 2 < len(row) and row[end] == row[end + 1] == row[end + 2]:
                break
            end += 1
        count = end - index
        if count < 3:
            out += bytes((1, row[index] if depth == 8 else row[index] << 4 | row[index]))
            index += 1
            continue
        pixels = row[index:end]
        if depth == 8:
            body = bytes(pixels)
        else:
            padded = pixels + [0] * (len(pixels) % 2)
            body = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
        out += bytes((0, count)) + body + b"\0" * (len(body) % 2)
        index = end
    return out + b"\0\0"


def write_rle(path, side, depth):
    stream = bytearray()
    for row in picture_rows(side, depth):
        stream += encode_row(row, depth)
    stream[-2:] = b"\0\1"
    entries = 1 << depth
    table = b"".join(bytes((i * 16 % 256, i * 40 % 256, i * 90 % 256, 0)) for i in range(entries))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(stream), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, side, side, 1, depth, 1 if depth == 8 else 2, len(stream), 2835, 2835,
                       entries, 0)
    with open(path, "wb") as file:
        file.write(header + info + table + stream)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def stream_bytes(path):
    with open(path, "rb") as file:
        head = file.read(54)
    return struct.unpack_from("<I", head, 34)[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("bmpflip")
    arguments = parser.parse_args()
    peer = shutil.which("convert")
    has_peer = peer is not None and b"ImageMagick" in subprocess.run(
        [peer, "-version"], capture_output=True, check=False).stdout
    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_DIR", "/tmp")) as work:
        print("| picture | direction | safe copy ms | bmpflip ms | x copy | MP/s | ImageMagick ms | x bmpflip "
              "| stream in -> out bytes |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---|")
        for depth in (8, 4):
            picture = os.path.join(work, f"rle{depth}.bmp")
            write_rle(picture, arguments.side, depth)
            for direction, peer_option in (("vertical", "-flip"), ("horizontal", "-flop")):
                out = os.path.join(work, "out.bmp")
                commands = [f"cat '{picture}' > '{work}/copy.tmp' && mv '{work}/copy.tmp' '{work}/copy.bmp'",
                            f"{arguments.bmpflip} --{direction} '{picture}' '{out}'"]
                if has_peer:
                    commands.append(f"convert '{picture}' {peer_option} -compress RLE '{work}/peer.bmp'")
                for command in commands:
                    timed(command)
                times = [[] for _ in commands]
                for _ in range(arguments.rounds):
                    for index, command in enumerate(commands):
                        times[index].append(timed(command))
                medians = [1000 * statistics.median(column) for column in times]
                megapixels = arguments.side * arguments.side / 1e6 / (medians[1] / 1000)
                peer_cells = (f"{medians[2]:.1f} | {medians[2] / medians[1]:.1f}" if has_peer else "- | -")
                print(f"| RLE{depth} {arguments.side} x {arguments.side} | {direction} | {medians[0]:.1f} | "
                      f"{medians[1]:.1f} | {medians[1] / medians[0]:.2f} | {megapixels:.0f} | {peer_cells} | "
                      f"{stream_bytes(picture)} -> {stream_bytes(out)} |", flush=True)


if __name__ == "__main__":
    main()
