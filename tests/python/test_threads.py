"""The GIL is released while a flip runs: a flip blocked reading a FIFO leaves other threads free to
flip. Run in a child process, so that a flip holding the GIL fails the test by its timeout instead of
stopping the test run."""

import os
import subprocess
import sys
import textwrap

import pytest

from conftest import SAMPLE

CHILD = textwrap.dedent("""
    import os, sys, threading, time
    import corvanebmpflip

    sample, folder = sys.argv[1], sys.argv[2]
    fifo = os.path.join(folder, "input.fifo")
    os.mkfifo(fifo)
    blocked = {}

    def flip_from_fifo():
        corvanebmpflip.flip(fifo, os.path.join(folder, "from-fifo.bmp"), exact=False)
        blocked["done"] = True

    reader = threading.Thread(target=flip_from_fifo)
    reader.start()
    # A FIFO opens for writing without waiting only once a reader has it open: the flip is in it.
    while True:
        try:
            writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:
            time.sleep(0.01)
    # The flip now waits for bytes that only this thread will send; this flip must still run.
    corvanebmpflip.flip(sample, os.path.join(folder, "meanwhile.bmp"))
    assert "done" not in blocked
    os.set_blocking(writer, True)
    with open(sample, "rb") as picture:
        os.write(writer, picture.read())
    os.close(writer)
    reader.join()
    assert blocked["done"]
    print("flipped while another flip waited")
""")


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="needs FIFOs")
def test_a_flip_waiting_for_its_input_holds_back_no_other_thread(tmp_path):
    child = subprocess.run([sys.executable, "-c", CHILD, str(SAMPLE), str(tmp_path)], capture_output=True, text=True,
                           timeout=60)
    assert child.returncode == 0, child.stderr
    assert (tmp_path / "meanwhile.bmp").read_bytes() == (tmp_path / "from-fifo.bmp").read_bytes()
