#!/usr/bin/env python3
"""Fails when a file of the image library includes a header of a room above its own.

The rooms, bottom to top: io (streams, bytes, buffers), format (headers, table, masks, limits),
rows (the row codec), image (the picture object, Load, Save, the image tools), flip (the flip of a
file), exact (the flip that keeps every byte but the pixels' order), report (what a file's headers say, as
listings show it), c (both flips for C callers). A room may include its own
headers and those of the rooms below it; each public header belongs to the room that implements it.
"""
import pathlib
import re
import sys

ROOMS = ["io", "format", "rows", "image", "flip", "exact", "report", "c"]
PUBLIC_HEADER_ROOMS = {
    "pixel.h": "io",
    "stream_reading.h": "io",
    "files_at_stake.h": "io",
    "ending_signals.h": "io",
    "temporary_folder.h": "io",
    "bmp_headers.h": "format",
    "file_check.h": "format",
    "header_probes.h": "format",
    "pixel_limit.h": "format",
    "bmp_image.h": "image",
    "pixel_copy.h": "image",
    "rescale.h": "image",
    "warnings.h": "image",
    "flip.h": "flip",
    "image_library.h": "flip",
    "exact_flip.h": "exact",
    "pipe_flip.h": "exact",
    "file_report.h": "report",
    "flip_c.h": "c",
}
INCLUDE = re.compile(r'\s*#\s*include\s*[<"](?:corvane/)?([^>"]+)[>"]')


def main(library: pathlib.Path) -> int:
    owner = {}
    problems = []
    for header in sorted((library / "include" / "corvane").iterdir()):
        if header.name not in PUBLIC_HEADER_ROOMS:
            problems.append(f"include/corvane/{header.name}: public header without a room in {__file__}")
    owner.update(PUBLIC_HEADER_ROOMS)
    for room in ROOMS:
        for source in (library / "src" / room).iterdir():
            owner[source.name] = room
    for room in ROOMS:
        for source in sorted((library / "src" / room).iterdir()):
            for number, line in enumerate(source.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) not in owner:
                    continue
                target = owner[match.group(1)]
                if ROOMS.index(target) > ROOMS.index(room):
                    problems.append(f"src/{room}/{source.name}:{number}: includes {match.group(1)} from {target}/")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
