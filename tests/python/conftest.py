"""The Python suite: run with Debian's /usr/bin/python3 -m pytest tests/python (the test command
does), against the build in build/default (or QOLT_LIBRARY and QOLT_BINARY)."""

import os
import subprocess
import sys
import zlib
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))
sys.path.insert(0, str(ROOT / "examples"))
# Processes started by the tests (dask's workers) find the package and the examples too.
os.environ["PYTHONPATH"] = os.pathsep.join([str(ROOT / "python"), str(ROOT / "examples")] +
                                           [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
FIXTURES = Path(__file__).resolve().parent / "fixtures"
QOLT = Path(os.environ.get("QOLT_BINARY", ROOT / "build" / "default" / "qolt"))


@pytest.fixture(scope="session")
def qolt_binary():
    if not QOLT.is_file():
        pytest.fail(f"{QOLT} is not built: cmake --build --preset default")
    return QOLT


def run_headless(binary, script_path, *args):
    """`qolt --headless --script FILE ARGS...`; fails the test with stderr when it fails."""
    r = subprocess.run([str(binary), "--headless", "--script", str(script_path), *map(str, args)],
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, f"qolt --headless failed ({r.returncode}): {r.stderr}"
    return r


def headless_trace_hash(binary, script_text, tmp_path, name="run"):
    """The FNV-1a hash of the trace `qolt --headless` writes for a script."""
    import qolt

    script = tmp_path / f"{name}.txt"
    trace = tmp_path / f"{name}.jsonl"
    script.write_text(script_text)
    run_headless(binary, script, "--trace", trace)
    return qolt.fnv1a(trace.read_bytes())


def read_indexed_png(path):
    """The palette indices of an 8-bit indexed PNG the headless runner wrote, as an array."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[9] == 3, "an 8-bit indexed picture"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    out = np.zeros((height, width), np.uint8)
    prev = np.zeros(width, np.int32)
    for y in range(height):
        f = raw[y * (width + 1)]
        row = np.frombuffer(raw, np.uint8, width, y * (width + 1) + 1).astype(np.int32)
        cur = np.zeros(width, np.int32)
        for x in range(width):
            a = cur[x - 1] if x else 0
            b = prev[x]
            c = prev[x - 1] if x else 0
            if f == 0:
                p = 0
            elif f == 1:
                p = a
            elif f == 2:
                p = b
            elif f == 3:
                p = (a + b) // 2
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            cur[x] = (row[x] + p) & 255
        out[y] = cur
        prev = cur
    return out
