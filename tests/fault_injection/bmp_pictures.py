"""BMP files for the fault-injection drivers, made from a seed: every depth the library reads."""

import random
import struct

FILE_HEADER_BYTES = 14
INFO_HEADER_BYTES = 40
BI_RGB = 0
BI_BITFIELDS = 3
MASKS_565 = (0xF800, 0x07E0, 0x001F)


def row_bytes(width, depth):
    """Stored rows are padded to a multiple of four bytes."""
    return (width * depth + 31) // 32 * 4


def make_bmp(width, height, depth, seed, masks=None):
    """A complete bottom-up file: a full colour table at 1, 4 and 8 bits, masks when given (16 bits),
    rows of random pixels with zero padding."""
    generator = random.Random(seed)
    table = b""
    if depth <= 8:
        table = b"".join(bytes((generator.randrange(256), generator.randrange(256), generator.randrange(256), 0))
                         for _ in range(1 << depth))
    mask_bytes = struct.pack("<3I", *masks) if masks else b""
    stride = row_bytes(width, depth)
    used = (width * depth + 7) // 8
    rows = bytearray()
    for _ in range(height):
        rows += generator.randbytes(used)
        rows += bytes(stride - used)
    offset = FILE_HEADER_BYTES + INFO_HEADER_BYTES + len(mask_bytes) + len(table)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    compression = BI_BITFIELDS if masks else BI_RGB
    info_header = struct.pack("<IiiHHIIiiII", INFO_HEADER_BYTES, width, height, 1, depth, compression, len(rows),
                              2835, 2835, len(table) // 4, 0)
    return file_header + info_header + mask_bytes + table + bytes(rows)


def cut_short(picture, keep_fraction):
    """The file with only the first part of its rows, as a copy that stopped early leaves it."""
    offset = struct.unpack_from("<I", picture, 10)[0]
    return picture[:offset + int((len(picture) - offset) * keep_fraction)]


def make_big_bmp(width, height, depth):
    """A large file quickly: one random row block repeated with a shifting pattern, so that rows
    differ and a flip that moves the wrong row shows."""
    stride = row_bytes(width, depth)
    generator = random.Random(width * 31 + height)
    base = generator.randbytes(stride * 64)
    rows = bytearray()
    for row in range(height):
        start = (row * 7) % (len(base) - stride)
        rows += base[start:start + stride]
    offset = FILE_HEADER_BYTES + INFO_HEADER_BYTES
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", INFO_HEADER_BYTES, width, height, 1, depth, BI_RGB, len(rows), 2835,
                              2835, 0, 0)
    return file_header + info_header + bytes(rows)
