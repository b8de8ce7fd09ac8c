"""Files for the tests of the corvanebmpflip module (installed, or on PYTHONPATH)."""

import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SAMPLE = ROOT / "samples" / "arrow.bmp"
SUITE = ROOT / "tests" / "data" / "bmpsuite" / "good"
# One file of each layout family: depths 1 to 32, bit fields, top-down rows, OS/2 and version 4 and
# 5 headers, RLE8 and RLE4.
LAYOUTS = ["pal1.bmp", "pal4.bmp", "pal4rle.bmp", "pal8.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp",
           "pal8v4.bmp", "pal8v5.bmp", "rgb16-565.bmp", "rgb24.bmp", "rgb32bf.bmp"]
# Those the re-saving flip (exact=False) also takes.
RESAVED = ["pal1.bmp", "pal4.bmp", "pal8.bmp", "pal8v4.bmp", "pal8v5.bmp", "rgb16-565.bmp", "rgb24.bmp"]


@pytest.fixture
def sample_bytes():
    return SAMPLE.read_bytes()


def suite_file(name):
    return SUITE / name
