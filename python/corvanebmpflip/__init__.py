"""Mirror BMP pictures top-to-bottom, left-to-right, or both at once.

flip(src, dst) writes the mirror of one file into another; flip_bytes(data) mirrors a file held in
memory and answers the bytes flip would write; check(path) reads a file's headers and tells whether
the flips take it. Failures raise InputRefused or OutputFailed, both FlipError (an OSError), with the
library's reason, the system's error number where there is one, and the file's name. The GIL is
released while a file is flipped, so threads flip files in parallel.
"""

from __future__ import annotations

import os
from typing import Union

from . import _native
from ._checks import BmpCheck, Layout, make_check
from ._errors import FlipError, InputRefused, OutputFailed, raise_failure

__all__ = ["flip", "flip_bytes", "check", "BmpCheck", "Layout", "FlipError", "InputRefused", "OutputFailed",
           "Direction", "__version__"]
__version__: str = _native.library_version

Direction = str
StrOrBytesPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# The directions, in the order the extension numbers them.
_DIRECTIONS = ("vertical", "horizontal", "both")


def _direction_number(direction: str) -> int:
    if isinstance(direction, str) and direction in _DIRECTIONS:
        return _DIRECTIONS.index(direction)
    raise ValueError(f"direction must be 'vertical', 'horizontal' or 'both', not {direction!r}")


def _system_path(path: StrOrBytesPath) -> bytes:
    """The bytes the system opens: bytes as they are, text encoded as os.fsencode encodes it."""
    encoded = os.fsencode(path)
    if b"\0" in encoded:
        raise ValueError("embedded null byte in path")
    return encoded


def flip(src: StrOrBytesPath, dst: StrOrBytesPath, direction: str = "vertical", exact: bool = True,
         fill_missing: bool = False) -> None:
    """Writes the BMP file `src` mirrored into `dst` (which may be `src` itself).

    direction is "vertical" (top-to-bottom), "horizontal" (left-to-right) or "both" (both at once,
    half a turn); any other value raises ValueError. exact=True keeps every byte of the file but the
    order of its pixels, for every layout BMP files are written in; exact=False writes the picture
    as the image library saves it again. A file that holds fewer rows than its headers give is
    refused, unless fill_missing=True: then its missing rows are filled in (as bmpflip
    --fill-missing does). An existing `dst` is replaced only once the new file is whole.
    """
    way = _direction_number(direction)
    outcome = _native.flip(_system_path(src), _system_path(dst), way, bool(exact), bool(fill_missing))
    raise_failure(outcome, src, dst)


def flip_bytes(data: Union[bytes, bytearray, memoryview], direction: str = "vertical", exact: bool = True,
               fill_missing: bool = False) -> bytes:
    """The bytes flip would write for a file holding `data`, made in memory: no file is created.

    direction, exact and fill_missing are as for flip. Data whose headers claim more rows than it
    holds is refused, as flip refuses such a file, unless fill_missing=True.
    """
    way = _direction_number(direction)
    with memoryview(data) as view, view.cast("B") as octets:
        outcome, written = _native.flip_bytes(octets, way, bool(exact), bool(fill_missing))
    raise_failure(outcome, None, None)
    return written


def check(path: StrOrBytesPath) -> BmpCheck:
    """Reads the headers of the BMP file at `path`, never its pixels (but a run-length stream, read
    through as the exact flip reads it): their fields, the layout, and whether flip takes the file
    (exact, and exact=False), in the verdict bmpflip --info gives. Raises InputRefused when the file
    cannot be opened or holds no BMP headers."""
    return make_check(_native.check(_system_path(path)), path)
