"""flip(): every direction, exact and re-saved, every kind of path, and the failures it raises."""

import errno
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import pytest

import corvanebmpflip
from conftest import LAYOUTS, RESAVED, SAMPLE, suite_file

# arrow.bmp: 96 x 64 pixels, 24 bits, rows of 288 bytes from byte 54.
PIXELS_AT, ROW_BYTES, ROWS = 54, 288, 64


def rows_of(data):
    return [data[PIXELS_AT + row * ROW_BYTES:PIXELS_AT + (row + 1) * ROW_BYTES] for row in range(ROWS)]


def mirrored_row(row):
    pixels = [row[at:at + 3] for at in range(0, len(row), 3)]
    return b"".join(reversed(pixels))


def expected_mirror(data, direction):
    rows = rows_of(data)
    if direction in ("horizontal", "both"):
        rows = [mirrored_row(row) for row in rows]
    if direction in ("vertical", "both"):
        rows = list(reversed(rows))
    return data[:PIXELS_AT] + b"".join(rows)


@pytest.mark.parametrize("exact", [True, False])
@pytest.mark.parametrize("direction", ["vertical", "horizontal", "both"])
def test_mirrors_the_rows_or_the_pixels_of_each_row(tmp_path, sample_bytes, direction, exact):
    output = tmp_path / "out.bmp"
    corvanebmpflip.flip(SAMPLE, output, direction, exact=exact)
    assert output.read_bytes() == expected_mirror(sample_bytes, direction)


@pytest.mark.parametrize("name", LAYOUTS)
@pytest.mark.parametrize("direction", ["vertical", "horizontal", "both"])
def test_an_exact_flip_flipped_again_gives_the_file_back(tmp_path, name, direction):
    once, twice, thrice = tmp_path / "once.bmp", tmp_path / "twice.bmp", tmp_path / "thrice.bmp"
    corvanebmpflip.flip(suite_file(name), once, direction)
    corvanebmpflip.flip(once, twice, direction)
    original = suite_file(name).read_bytes()
    assert once.read_bytes() != original
    if "rle" not in name:
        assert twice.read_bytes() == original
    else:
        # Run-length rows are encoded anew: the twice-flipped file is the input as this flip encodes
        # it, whose flip is the once-flipped file again.
        corvanebmpflip.flip(twice, thrice, direction)
        assert thrice.read_bytes() == once.read_bytes()


class BytesPathLike:
    def __init__(self, path):
        self.path = os.fsencode(path)

    def __fspath__(self):
        return self.path


PATH_KINDS = {"str": str, "bytes": os.fsencode, "Path": pathlib.Path, "bytes PathLike": BytesPathLike}


@pytest.mark.parametrize("kind", PATH_KINDS)
def test_takes_paths_as_str_bytes_and_path_like(tmp_path, sample_bytes, kind):
    as_kind = PATH_KINDS[kind]
    output = tmp_path / "out.bmp"
    corvanebmpflip.flip(as_kind(str(SAMPLE)), as_kind(str(output)))
    assert output.read_bytes() == expected_mirror(sample_bytes, "vertical")


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="file names are bytes on Linux")
def test_a_bytes_name_that_is_not_utf8_is_passed_untouched(tmp_path, sample_bytes):
    folder = os.fsencode(tmp_path)
    source, target = folder + b"/caf\xe9.bmp", folder + b"/\xff\xfe flipped.bmp"
    with open(source, "wb") as file:
        file.write(sample_bytes)
    corvanebmpflip.flip(source, target)
    assert sorted(os.listdir(folder)) == [b"caf\xe9.bmp", b"\xff\xfe flipped.bmp"]
    with open(target, "rb") as file:
        assert file.read() == expected_mirror(sample_bytes, "vertical")


def make_cut_short(folder):
    path = folder / "cut.bmp"
    path.write_bytes(SAMPLE.read_bytes()[:9000])
    return path


def make_not_bmp(folder):
    path = folder / "picture.png"
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(100))
    return path


# (input, output, exact, exception, errno, reason, which file is named)
FAILURES = {
    "missing input": (lambda f: f / "missing.bmp", "out.bmp", True, corvanebmpflip.InputRefused, errno.ENOENT,
                      "No such file or directory", "input"),
    "not a BMP file": (make_not_bmp, "out.bmp", True, corvanebmpflip.InputRefused, None, "no BM signature", "input"),
    "cut short": (make_cut_short, "out.bmp", True, corvanebmpflip.InputRefused, None,
                  "cut short: 33 of 64 rows missing", "input"),
    "run-length, re-saved": (lambda f: suite_file("pal8rle.bmp"), "out.bmp", False, corvanebmpflip.InputRefused,
                             None, "run-length compression (RLE8)", "input"),
    "output folder missing": (lambda f: SAMPLE, "no/such/folder/out.bmp", True, corvanebmpflip.OutputFailed,
                              errno.ENOENT, "No such file or directory", "output"),
}


@pytest.mark.parametrize("case", FAILURES)
def test_a_failure_raises_its_kind_with_reason_errno_and_file(tmp_path, case):
    make_input, output_name, exact, kind, error, reason, named = FAILURES[case]
    source, target = make_input(tmp_path), tmp_path / output_name
    with pytest.raises(kind) as raised:
        corvanebmpflip.flip(source, target, exact=exact)
    failure = raised.value
    assert isinstance(failure, corvanebmpflip.FlipError) and isinstance(failure, OSError)
    assert (failure.reason, failure.errno) == (reason, error)
    assert failure.filename == (source if named == "input" else target)
    assert reason in str(failure) and repr(os.fspath(failure.filename)) in str(failure)
    assert not target.exists()


STATUS_SCRIPT = """
import sys
import corvanebmpflip
try:
    corvanebmpflip.flip(sys.argv[1], sys.argv[2], exact=sys.argv[3] == "exact")
except corvanebmpflip.InputRefused as failure:
    print(failure.errno, failure.reason)
"""


@pytest.mark.skipif(shutil.which("strace") is None, reason="needs strace")
@pytest.mark.parametrize("exact", ["exact", "resave"])
def test_an_input_whose_status_cannot_be_had_raises_the_systems_errno(tmp_path, exact):
    calls = "fstat,newfstatat,statx"
    strace = ["strace", "-f", "-qq", "-o", os.devnull, "-P", str(SAMPLE), "-e", f"trace={calls}", "-e",
              f"inject={calls}:error=EIO"]
    run = subprocess.run([*strace, sys.executable, "-c", STATUS_SCRIPT, str(SAMPLE), str(tmp_path / "out.bmp"), exact],
                         capture_output=True, text=True, check=False)
    if run.returncode != 0 and "ptrace" in run.stderr:
        pytest.skip("strace cannot trace here")
    assert run.stdout == f"{errno.EIO} Input/output error\n", run.stderr
    assert not (tmp_path / "out.bmp").exists()


def test_a_failure_crosses_a_process_boundary_whole():
    failure = corvanebmpflip.OutputFailed("Permission denied", errno.EACCES, b"out.bmp")
    copy = pickle.loads(pickle.dumps(failure))
    assert type(copy) is corvanebmpflip.OutputFailed
    assert (copy.reason, copy.errno, copy.filename, str(copy)) == ("Permission denied", errno.EACCES, b"out.bmp",
                                                                   str(failure))


@pytest.mark.parametrize("exact", [True, False])
def test_a_file_cut_short_is_flipped_with_its_rows_filled_in_when_asked(tmp_path, sample_bytes, exact):
    # The cut file holds the bottom 31 rows whole (and part of the 32nd): they move to the top.
    source, output = make_cut_short(tmp_path), tmp_path / "out.bmp"
    corvanebmpflip.flip(source, output, exact=exact, fill_missing=True)
    flipped = output.read_bytes()
    assert len(flipped) == len(sample_bytes)
    whole = 31
    assert rows_of(flipped)[ROWS - whole:] == list(reversed(rows_of(sample_bytes)[:whole]))
    assert corvanebmpflip.flip_bytes(source.read_bytes(), exact=exact, fill_missing=True) == flipped
    with pytest.raises(corvanebmpflip.InputRefused, match="cut short"):
        corvanebmpflip.flip(source, tmp_path / "refused.bmp", exact=exact, fill_missing=False)


def test_an_existing_output_is_kept_when_the_input_is_refused(tmp_path):
    output = tmp_path / "out.bmp"
    output.write_bytes(b"kept")
    with pytest.raises(corvanebmpflip.InputRefused):
        corvanebmpflip.flip(make_not_bmp(tmp_path), output)
    assert output.read_bytes() == b"kept"


@pytest.mark.parametrize("direction", ["diagonal", "Vertical", "Both", "both ", 0, 2, None])
def test_an_unknown_direction_is_a_value_error_and_writes_nothing(tmp_path, direction):
    with pytest.raises(ValueError, match="direction must be 'vertical', 'horizontal' or 'both'"):
        corvanebmpflip.flip(SAMPLE, tmp_path / "out.bmp", direction)
    assert not (tmp_path / "out.bmp").exists()


def test_a_path_with_a_null_byte_is_a_value_error(tmp_path):
    with pytest.raises(ValueError):
        corvanebmpflip.flip(str(SAMPLE) + "\0.bmp", tmp_path / "out.bmp")


@pytest.mark.parametrize("name", RESAVED)
def test_the_resaving_flip_writes_what_the_exact_flip_of_its_own_output_does(tmp_path, name):
    # A re-saved file is one the library writes; flipping it back re-saved or exactly agrees.
    once, back_resaved, back_exact = tmp_path / "once.bmp", tmp_path / "r.bmp", tmp_path / "e.bmp"
    corvanebmpflip.flip(suite_file(name), once, "horizontal", exact=False)
    corvanebmpflip.flip(once, back_resaved, "horizontal", exact=False)
    corvanebmpflip.flip(once, back_exact, "horizontal", exact=True)
    assert back_resaved.read_bytes() == back_exact.read_bytes()
