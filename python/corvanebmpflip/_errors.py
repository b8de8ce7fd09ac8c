"""The exceptions a flip raises, made from the library's outcome."""

from __future__ import annotations

import os
from typing import Any, Optional, Tuple, Union

Name = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", None]

_FLIPPED, _INPUT_REFUSED, _OUTPUT_FAILED = 0, 1, 2


class FlipError(OSError):
    """A flip or check that failed: `reason` in the library's words, `errno` the system's error
    number (None when the file was refused for what it holds), `filename` the file concerned (None
    for bytes in memory)."""

    action = "flip BMP file"

    def __init__(self, reason: str, errno: Optional[int] = None, filename: Name = None) -> None:
        super().__init__(reason)
        self.reason = reason
        self.errno = errno
        self.strerror = reason
        self.filename = filename

    def __str__(self) -> str:
        where = "" if self.filename is None else f" {os.fspath(self.filename)!r}"
        return f"cannot {self.action}{where}: {self.reason}"

    def __reduce__(self) -> Tuple[Any, ...]:
        return type(self), (self.reason, self.errno, self.filename)


class InputRefused(FlipError):
    """The input is missing, unreadable, not a BMP file the flip takes, cut short, or changed while
    it was read; nothing was written."""

    action = "read BMP file"


class OutputFailed(FlipError):
    """The output could not be written completely; an existing output file is left as it was."""

    action = "write BMP file"


def failure(outcome: Tuple[int, str, int, bool], source: Name, target: Name) -> Optional[FlipError]:
    kind, reason, errno, input_read_failed = outcome
    if kind == _FLIPPED:
        return None
    if not reason and errno:
        reason = os.strerror(errno)
    if kind == _INPUT_REFUSED:
        return InputRefused(reason, errno or None, source)
    # A read of the input that failed after bytes went to an output written directly.
    return OutputFailed(reason, errno or None, source if input_read_failed else target)


def raise_failure(outcome: Tuple[int, str, int, bool], source: Name, target: Name) -> None:
    error = failure(outcome, source, target)
    if error is not None:
        raise error
