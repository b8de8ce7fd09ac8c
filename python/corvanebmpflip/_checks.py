"""What check() answers: a file's header fields, its layout and the flips' verdicts."""

from __future__ import annotations

import dataclasses
import os
import types
from typing import Any, Dict, Mapping, Optional, Tuple, Union

from ._errors import InputRefused

_CORE_HEADER_BYTES = 12
_FILE_HEADER_BYTES = 14
_FILE_HEADER_FIELDS = ("bfType", "bfSize", "bfReserved1", "bfReserved2", "bfOffBits")
# The info header's fields with the offset of each one's end from the header's start.
_INFO_HEADER_FIELDS = (("biSize", 4), ("biWidth", 8), ("biHeight", 12), ("biPlanes", 14), ("biBitCount", 16),
                       ("biCompression", 20), ("biSizeImage", 24), ("biXPelsPerMeter", 28),
                       ("biYPelsPerMeter", 32), ("biClrUsed", 36), ("biClrImportant", 40))
_COMPRESSIONS = {0: "none", 1: "RLE8", 2: "RLE4", 3: "bit fields", 4: "JPEG picture", 5: "PNG picture",
                 6: "alpha bit fields"}
_HEADER_KINDS = {40: "Windows 3.x", 52: "Windows 3.x with RGB masks", 56: "Windows 3.x with RGBA masks",
                 108: "Windows version 4", 124: "Windows version 5"}


@dataclasses.dataclass(frozen=True)
class Layout:
    """Where the parts of the file lie, as the exact flip reads them (bmpflip --info's lines)."""

    header_size: int
    header_kind: str  # "Windows 3.x", "OS/2 1.x", "OS/2 2.x", ...
    os2: bool
    width: int
    height: int  # as stored: negative when the rows are stored top-down
    top_down: bool
    planes: int
    bit_depth: int
    compression: int
    compression_name: str  # "none", "bit fields", "RLE8", ...
    masks: Optional[Tuple[int, int, int, int]]  # red, green, blue, alpha; None without bit fields
    table_entries: int
    table_entry_bytes: int
    table_offset: int
    row_bytes: int  # an uncompressed stored row with its padding; 0 for run-length rows
    pixel_offset: int
    pixel_bytes: int  # the pixel array, or the run-length stream
    missing_rows: int
    profile_offset: int  # a colour profile's offset from the file's start; 0: none
    profile_bytes: int
    file_length: int
    declared_file_length: int  # bfSize
    image_size: int  # biSizeImage


@dataclasses.dataclass(frozen=True)
class BmpCheck:
    """A file's headers and whether the flips take it.

    `headers` maps the format's field names to their values in file order (bfType to biClrImportant,
    only the info header fields within the size the header gives itself; bcWidth and the other
    fields of the 12-byte OS/2 1.x header). `refusal` is why flip(exact=True) refuses the file and
    `resave_refusal` why flip(exact=False) does; each empty when the flip takes it."""

    headers: Mapping[str, int]
    layout: Optional[Layout]  # None when the exact flip cannot read the headers
    refusal: str
    resave_refusal: str

    @property
    def flippable(self) -> bool:
        return not self.refusal

    @property
    def resavable(self) -> bool:
        return not self.resave_refusal


def _header_fields(file_header: Tuple[int, ...], info_header: Tuple[int, ...]) -> Dict[str, int]:
    fields = dict(zip(_FILE_HEADER_FIELDS, file_header))
    size = info_header[0]
    if size == _CORE_HEADER_BYTES:
        # Read as the 40-byte layout, the 16-bit width and height share biWidth, planes and depth biHeight.
        width, planes = info_header[1] & 0xFFFFFFFF, info_header[2] & 0xFFFFFFFF
        fields.update(bcSize=size, bcWidth=width & 0xFFFF, bcHeight=width >> 16, bcPlanes=planes & 0xFFFF,
                      bcBitCount=planes >> 16)
        return fields
    for (name, end), value in zip(_INFO_HEADER_FIELDS, info_header):
        if end > max(size, 4):
            break
        fields[name] = value
    return fields


def _header_kind(size: int, os2: bool) -> str:
    if size == _CORE_HEADER_BYTES:
        return "OS/2 1.x"
    if os2:
        return "OS/2 2.x"
    return _HEADER_KINDS.get(size, "unknown kind")


def _layout(record: Mapping[str, Any]) -> Optional[Layout]:
    if record["info_header_size"] == 0:
        return None
    profile = record["profile_offset"]
    return Layout(
        header_size=record["info_header_size"], header_kind=_header_kind(record["info_header_size"], record["os2"]),
        os2=record["os2"], width=record["width"], height=record["height"], top_down=record["height"] < 0,
        planes=record["planes"], bit_depth=record["bit_depth"], compression=record["compression"],
        compression_name=_COMPRESSIONS.get(record["compression"], "unknown"), masks=record["masks"],
        table_entries=record["table_entries"], table_entry_bytes=record["table_entry_bytes"],
        table_offset=record["table_offset"], row_bytes=record["row_bytes"], pixel_offset=record["pixel_offset"],
        pixel_bytes=record["pixel_bytes"], missing_rows=record["missing_rows"],
        profile_offset=_FILE_HEADER_BYTES + profile if profile else 0, profile_bytes=record["profile_bytes"],
        file_length=record["file_length"], declared_file_length=record["declared_file_length"],
        image_size=record["image_size"])


def make_check(record: Mapping[str, Any], name: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> BmpCheck:
    if record["system_error"]:
        errno = record["system_error"]
        raise InputRefused(record["reason"] or os.strerror(errno), errno, name)
    if not record["headers_read"]:
        raise InputRefused(record["reason"], None, name)
    return BmpCheck(headers=types.MappingProxyType(_header_fields(record["file_header"], record["info_header"])),
                    layout=_layout(record), refusal=record["flip_refusal"], resave_refusal=record["resave_refusal"])
