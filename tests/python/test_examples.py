"""The Python examples run as a user runs them: flip.py, the folder on threads (flip_folder.py) and
the same function on a Dask cluster of local worker processes (flip_dask.py)."""

import importlib.util
import shutil
import subprocess
import sys

import pytest

import corvanebmpflip
from conftest import ROOT, SAMPLE, suite_file

EXAMPLES = ROOT / "examples"
GOOD = ["pal1.bmp", "pal8rle.bmp", "rgb24.bmp", "rgb32bf.bmp"]


def run(script, *arguments):
    return subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, arguments)], capture_output=True,
                          text=True, timeout=300)


@pytest.fixture
def folder(tmp_path):
    source = tmp_path / "pictures"
    source.mkdir()
    for name in GOOD:
        shutil.copy(suite_file(name), source / name)
    (source / "broken.bmp").write_bytes(b"GIF89a" + bytes(60))
    (source / "notes.txt").write_text("not a picture")
    (tmp_path / "flipped").mkdir()
    return tmp_path


def needs_dask(script):
    if script == "flip_dask.py" and importlib.util.find_spec("distributed") is None:
        return pytest.mark.skip(reason="needs dask's distributed scheduler (python3-distributed)")
    return []


@pytest.mark.parametrize("script", [pytest.param(name, marks=needs_dask(name))
                                    for name in ("flip_folder.py", "flip_dask.py")])
def test_a_folder_is_flipped_file_by_file_and_failures_are_reported(folder, script):
    done = run(script, "--horizontal", folder / "pictures", folder / "flipped")
    assert done.returncode == 1, done.stderr
    assert "4 flipped, 1 failed" in done.stdout
    assert "broken.bmp': no BM signature" in done.stderr
    assert sorted(path.name for path in (folder / "flipped").iterdir()) == GOOD
    for name in GOOD:
        expected = corvanebmpflip.flip_bytes(suite_file(name).read_bytes(), "horizontal")
        assert (folder / "flipped" / name).read_bytes() == expected


def test_flip_py_flips_a_file_and_gives_the_reason_of_a_failure(tmp_path):
    done = run("flip.py", "--horizontal", SAMPLE, tmp_path / "out.bmp")
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "out.bmp").read_bytes() == corvanebmpflip.flip_bytes(SAMPLE.read_bytes(), "horizontal")
    done = run("flip.py", "--resave", suite_file("pal8rle.bmp"), tmp_path / "rle.bmp")
    assert done.returncode == 1
    assert "run-length compression (RLE8)" in done.stderr
