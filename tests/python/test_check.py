"""check(): the header fields and layout bmpflip --info shows, and the flips' verdicts."""

import dataclasses
import errno
import pathlib

import pytest

import corvanebmpflip
from conftest import SAMPLE, suite_file


def test_gives_the_header_fields_and_layout_of_the_sample():
    report = corvanebmpflip.check(SAMPLE)
    assert dict(report.headers) == {
        "bfType": 19778, "bfSize": 18486, "bfReserved1": 0, "bfReserved2": 0, "bfOffBits": 54, "biSize": 40,
        "biWidth": 96, "biHeight": 64, "biPlanes": 1, "biBitCount": 24, "biCompression": 0, "biSizeImage": 18432,
        "biXPelsPerMeter": 3780, "biYPelsPerMeter": 3780, "biClrUsed": 0, "biClrImportant": 0}
    layout = report.layout
    assert (layout.header_size, layout.header_kind, layout.width, layout.height, layout.top_down) == (
        40, "Windows 3.x", 96, 64, False)
    assert (layout.bit_depth, layout.compression_name, layout.masks, layout.table_entries) == (24, "none", None, 0)
    assert (layout.row_bytes, layout.pixel_offset, layout.pixel_bytes, layout.missing_rows) == (288, 54, 18432, 0)
    assert (report.flippable, report.refusal, report.resavable, report.resave_refusal) == (True, "", True, "")


def test_the_record_is_frozen():
    report = corvanebmpflip.check(SAMPLE)
    with pytest.raises(dataclasses.FrozenInstanceError):
        report.refusal = "changed"
    with pytest.raises(TypeError):
        report.headers["bfSize"] = 0


def cut_short(folder):
    path = folder / "cut.bmp"
    path.write_bytes(SAMPLE.read_bytes()[:9000])
    return path


# (file, what the layout says, refusal of the exact flip, refusal of the re-saving flip)
VERDICTS = {
    "RLE8": (lambda f: suite_file("pal8rle.bmp"), {"compression_name": "RLE8"}, "",
             "run-length compression (RLE8)"),
    "top-down rows": (lambda f: suite_file("pal8topdown.bmp"), {"top_down": True, "height": -64}, "",
                      "top-down rows (height -64)"),
    "bit fields": (lambda f: suite_file("rgb16-565.bmp"),
                   {"compression_name": "bit fields", "masks": (0xF800, 0x07E0, 0x001F, 0)}, "", ""),
    "cut short": (cut_short, {"missing_rows": 33}, "cut short: 33 of 64 rows missing",
                  "cut short: 33 of 64 rows missing"),
}


@pytest.mark.parametrize("case", VERDICTS)
def test_tells_whether_each_flip_takes_the_file(tmp_path, case):
    make_file, layout_fields, refusal, resave_refusal = VERDICTS[case]
    report = corvanebmpflip.check(make_file(tmp_path))
    assert {name: getattr(report.layout, name) for name in layout_fields} == layout_fields
    assert (report.refusal, report.resave_refusal) == (refusal, resave_refusal)


def test_shows_the_own_fields_of_an_os2_core_header():
    report = corvanebmpflip.check(suite_file("pal8os2.bmp"))
    assert {name: report.headers[name] for name in ("bcSize", "bcWidth", "bcHeight", "bcPlanes", "bcBitCount")} == {
        "bcSize": 12, "bcWidth": 127, "bcHeight": 64, "bcPlanes": 1, "bcBitCount": 8}
    assert "biWidth" not in report.headers
    assert (report.layout.header_kind, report.layout.table_entry_bytes) == ("OS/2 1.x", 3)


def test_refuses_a_file_without_bmp_headers_and_one_that_cannot_be_opened(tmp_path):
    (tmp_path / "picture.png").write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    with pytest.raises(corvanebmpflip.InputRefused) as raised:
        corvanebmpflip.check(tmp_path / "picture.png")
    assert (raised.value.reason, raised.value.errno) == ("no BM signature", None)
    with pytest.raises(corvanebmpflip.InputRefused) as raised:
        corvanebmpflip.check(str(tmp_path / "missing.bmp"))
    assert (raised.value.errno, raised.value.filename) == (errno.ENOENT, str(tmp_path / "missing.bmp"))


SUITE_FILES = sorted((pathlib.Path(suite_file("pal8.bmp")).parents[1]).glob("*/*.bmp"))


def refusal_of_flip(path, folder, exact):
    try:
        corvanebmpflip.flip(path, folder / "out.bmp", exact=exact)
    except corvanebmpflip.InputRefused as refused:
        return refused.reason
    return ""


@pytest.mark.parametrize("path", SUITE_FILES, ids=lambda path: f"{path.parent.name}/{path.name}")
def test_the_verdicts_are_what_the_flips_do_on_every_suite_file(tmp_path, path):
    exact, resaved = refusal_of_flip(path, tmp_path, True), refusal_of_flip(path, tmp_path, False)
    try:
        report = corvanebmpflip.check(path)
    except corvanebmpflip.InputRefused as refused:
        assert exact == resaved == refused.reason
        return
    assert (report.refusal, report.resave_refusal) == (exact, resaved)
