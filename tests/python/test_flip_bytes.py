"""flip_bytes(): the very bytes flip writes, from bytes, bytearray or memoryview, and the refusals."""

import pytest

import corvanebmpflip
from conftest import LAYOUTS, RESAVED, SAMPLE, suite_file

CASES = [(name, exact) for name in LAYOUTS for exact in (True, False) if exact or name in RESAVED]


@pytest.mark.parametrize("name, exact", CASES)
@pytest.mark.parametrize("direction", ["vertical", "horizontal", "both"])
def test_gives_the_bytes_flip_writes(tmp_path, name, exact, direction):
    output = tmp_path / "out.bmp"
    corvanebmpflip.flip(suite_file(name), output, direction, exact=exact)
    assert corvanebmpflip.flip_bytes(suite_file(name).read_bytes(), direction, exact=exact) == output.read_bytes()


BUFFERS = {
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "memoryview of a larger buffer": lambda data: memoryview(b"xx" + data + b"yy")[2:-2],
}


@pytest.mark.parametrize("kind", BUFFERS)
def test_takes_any_contiguous_buffer(tmp_path, sample_bytes, kind):
    output = tmp_path / "out.bmp"
    corvanebmpflip.flip(SAMPLE, output)
    assert corvanebmpflip.flip_bytes(BUFFERS[kind](sample_bytes)) == output.read_bytes()


def test_a_bytearray_cannot_be_resized_while_it_is_flipped(sample_bytes):
    data = bytearray(sample_bytes)
    with memoryview(data):
        with pytest.raises(BufferError):
            data.extend(b"x")
    assert corvanebmpflip.flip_bytes(data) == corvanebmpflip.flip_bytes(sample_bytes)
    data.extend(b"x")  # released again once the flip is done


def claiming(width, height):
    """54 header bytes of a 32-bit picture of width x height, with no pixels behind them."""
    header = bytearray(54)
    header[0:2] = b"BM"
    header[10:14] = (54).to_bytes(4, "little")
    header[14:18] = (40).to_bytes(4, "little")
    header[18:22] = width.to_bytes(4, "little")
    header[22:26] = height.to_bytes(4, "little")
    header[26:28] = (1).to_bytes(2, "little")
    header[28:30] = (32).to_bytes(2, "little")
    return bytes(header)


# (data, reason): what the headers claim beyond what the data holds is refused, not filled in.
REFUSED = {
    "no bytes": (b"", "headers cut short"),
    "not a BMP file": (b"GIF89a" + bytes(60), "no BM signature"),
    "1 GiB claimed by 54 bytes": (claiming(16384, 16384), "cut short: 16384 of 16384 rows missing"),
    "rows missing": (SAMPLE.read_bytes()[:-288], "cut short: 1 of 64 rows missing"),
}


@pytest.mark.parametrize("exact", [True, False])
@pytest.mark.parametrize("case", REFUSED)
def test_refuses_data_that_holds_less_than_its_headers_claim(case, exact):
    data, reason = REFUSED[case]
    with pytest.raises(corvanebmpflip.InputRefused) as raised:
        corvanebmpflip.flip_bytes(data, exact=exact)
    assert (raised.value.reason, raised.value.errno, raised.value.filename) == (reason, None, None)


def one_pixel_rows_rle8(width, rows):
    """RLE8 rows of one pixel each, then end of line: mirrored left to right, each row starts with
    skips across the whole width."""
    stream = b"\x01\x07\x00\x00" * (rows - 1) + b"\x01\x07\x00\x01"
    header = bytearray(claiming(width, rows))
    header[10:14] = (58).to_bytes(4, "little")
    header[28:30] = (8).to_bytes(2, "little")
    header[30:34] = (1).to_bytes(4, "little")
    header[46:50] = (1).to_bytes(4, "little")
    return bytes(header) + bytes(4) + stream


def test_a_run_length_file_whose_mirror_would_take_gigabytes_is_refused(tmp_path):
    data = one_pixel_rows_rle8(2**31 - 1, 8)
    reason = "2147483647 x 8 pixels exceeds the limit of 268435456"
    with pytest.raises(corvanebmpflip.InputRefused) as raised:
        corvanebmpflip.flip_bytes(data, "horizontal")
    assert raised.value.reason == reason
    (tmp_path / "wide.bmp").write_bytes(data)
    assert corvanebmpflip.check(tmp_path / "wide.bmp").refusal == reason
    assert corvanebmpflip.flip_bytes(one_pixel_rows_rle8(5, 8), "horizontal")


@pytest.mark.parametrize("direction", ["up", "Both", 1, None])
def test_an_unknown_direction_is_a_value_error(sample_bytes, direction):
    with pytest.raises(ValueError, match="direction must be 'vertical', 'horizontal' or 'both'"):
        corvanebmpflip.flip_bytes(sample_bytes, direction)


def test_both_is_vertical_then_horizontal(sample_bytes):
    for exact in (True, False):
        vertical = corvanebmpflip.flip_bytes(sample_bytes, "vertical", exact=exact)
        assert corvanebmpflip.flip_bytes(sample_bytes, "both", exact=exact) == corvanebmpflip.flip_bytes(
            vertical, "horizontal", exact=exact)
