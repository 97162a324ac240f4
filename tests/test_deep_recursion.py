"""Recursion without end through the module: an argument's conversion, a keyword comparison
or a pygame call-out that calls the function again must end in RecursionError on a thread
with a 4 MiB stack, as the same recursion through plain `int()` does, not overflow the stack.

Each path runs in a process of its own (an overflow is a crash); all start at once.
"""

import sys
import textwrap

import pytest
from process_table import started

# Imported here first, so that an editable install rebuilds once, not in every process below.
from vestra_ui.fast.shapes import fast_shapes  # noqa: F401

STACK_SIZE = 4 << 20

SCRIPT = """
import sys, threading, types
import numpy as np
from vestra_ui.fast.shapes import fast_shapes as fs

FILLED = fs._create_rounded_rect_surface_optimized
OUTLINE = fs._create_outlined_rounded_rect_sdf

class Again:
    # Every number hook calls the function again.
    def __int__(self):
        return again()
    __float__ = __index__ = __int__

class Name(str):
    __hash__ = str.__hash__
    def __eq__(self, other):
        return again()

def fake_pygame(part):
    # A pygame whose `part` calls the function again.
    class Surface:
        def __init__(self, size, flags):
            self.rgb = np.zeros((*size, 3), np.uint8)
            self.alpha = np.zeros(size, np.uint8)
        def fill(self, color):
            pass
    parts = dict(Surface=Surface, pixels3d=lambda s: s.rgb, pixels_alpha=lambda s: s.alpha)
    if part == "fill":
        Surface.fill = lambda self, color: again()
    else:
        parts[part] = lambda *args: again()
    surfarray = types.SimpleNamespace(pixels3d=parts["pixels3d"],
                                      pixels_alpha=parts["pixels_alpha"])
    fs.pygame = types.SimpleNamespace(Surface=parts["Surface"], SRCALPHA=0x10000,
                                      surfarray=surfarray)

a = Again()
%s

ended = []
def run():
    try:
        again()
    except RecursionError:
        ended.append("RecursionError")

threading.stack_size(%d)
thread = threading.Thread(target=run)
thread.start()
thread.join()
print(*ended)
"""

# path: how `again` recurses.
PATHS = {
    "plain int()": "again = lambda: int(a)",
    "radius": "again = lambda: FILLED((4, 4), a, (0, 0, 0))",
    "width": "again = lambda: OUTLINE((4, 4), 2, a, (0, 0, 0))",
    "size item": "again = lambda: FILLED((a, 4), 2, (0, 0, 0))",
    "size item, outline": "again = lambda: OUTLINE((4, a), 2, 1.0, (0, 0, 0))",
    "alpha item": "again = lambda: FILLED((4, 4), 2, (0, 0, 0, a))",
    "red item": "again = lambda: FILLED((4, 4), 2, (a, 0, 0))",
    "red item, outline": "again = lambda: OUTLINE((4, 4), 2, 1.0, (a, 0, 0))",
    "keyword comparison": "again = lambda: FILLED((4, 4), 2, **{Name('color'): (0, 0, 0)})",
    "Surface": "fake_pygame('Surface'); again = lambda: FILLED((4, 4), 2, (0, 0, 0))",
    "fill": "fake_pygame('fill'); again = lambda: FILLED((4, 4), 0, (0, 0, 0))",
    "pixels3d": "fake_pygame('pixels3d'); again = lambda: OUTLINE((4, 4), 2, 1.0, (0, 0, 0))",
    "pixels_alpha": "fake_pygame('pixels_alpha'); again = lambda: FILLED((4, 4), 2, (0, 0, 0))",
}


@pytest.fixture(scope="module")
def recursions():
    with started({path: [sys.executable, "-c", SCRIPT % (textwrap.dedent(PATHS[path]), STACK_SIZE)]
                  for path in PATHS}) as processes:
        yield processes


@pytest.mark.parametrize("path", PATHS)
def test_recursion_ends_in_recursion_error(recursions, path):
    out, err = recursions[path].communicate(timeout=300)
    assert recursions[path].returncode == 0, err[-2000:]
    assert out.split() == ["RecursionError"]
