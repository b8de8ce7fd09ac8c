# The extension's calls, which the package wraps: paths as the bytes the system opens, outcomes as
# (kind, reason, errno, input read failed) with kind 0 flipped, 1 input refused, 2 output failed;
# directions as numbers: 0 vertical, 1 horizontal, 2 both (ValueError for any other).
from typing import Any, Dict, Optional, Tuple

Outcome = Tuple[int, str, int, bool]

library_version: str

def flip(input: bytes, output: bytes, direction: int, exact: bool, fill_missing: bool) -> Outcome: ...
def flip_bytes(data: memoryview, direction: int, exact: bool, fill_missing: bool) -> Tuple[Outcome, Optional[bytes]]: ...
def check(path: bytes) -> Dict[str, Any]: ...
