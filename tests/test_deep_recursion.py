"""Recursion without end through the modules: an argument's conversion, a keyword comparison
or a pygame call-out that calls the function again must end in RecursionError on a thread
with a 4 MiB stack, as the same recursion through plain `int()` does, not overflow the stack;
at the default recursion limit and at a raised one (100000), where the interpreter's count of
Python frames no longer stops it first.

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
import numbers, sys, threading, types
import numpy as np
import pygame
from vestra_ui.fast.shapes import draw, rounded_rect, rounded_rect_outline
from vestra_ui.fast.shapes import fast_shapes as fs

FILLED = fs._create_rounded_rect_surface_optimized
OUTLINE = fs._create_outlined_rounded_rect_sdf

class Again:
    # Every number hook calls the function again.
    def __int__(self):
        return again()
    __float__ = __index__ = __int__

numbers.Integral.register(Again)  # a radius or size item the public functions take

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
target = pygame.Surface((8, 8))
%s
sys.setrecursionlimit(max(sys.getrecursionlimit(), %d))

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

DEFAULT_LIMIT = 0  # the interpreter's own
RAISED_LIMIT = 100_000

# path: how `again` recurses, at the default limit.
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

# The converting arguments of the three modules, at the raised limit.
RAISED_PATHS = {
    "raised: plain int()": "again = lambda: int(a)",
    "raised: fast_shapes radius": "again = lambda: FILLED((4, 4), a, (0, 0, 0))",
    "raised: fast_shapes width": "again = lambda: OUTLINE((4, 4), 2, a, (0, 0, 0))",
    "raised: fast_shapes size item": "again = lambda: FILLED((a, 4), 2, (0, 0, 0))",
    "raised: fast_shapes red item": "again = lambda: FILLED((4, 4), 2, (a, 0, 0))",
    "raised: draw.rect rect item": "again = lambda: draw.rect(target, (1, 2, 3), (a, 0, 2, 2))",
    "raised: draw.rect colour channel": "again = lambda: draw.rect(target, (a, 2, 3), (0, 0, 2, 2))",
    "raised: draw.rect border_radius": "again = lambda: draw.rect(target, (1, 2, 3), (0, 0, 4, 4), 0, a)",
    "raised: draw.circle radius": "again = lambda: draw.circle(target, (1, 2, 3), (2, 2), a)",
    "raised: draw.circle center item": "again = lambda: draw.circle(target, (1, 2, 3), (a, 2), 2)",
    "raised: draw.ellipse width": "again = lambda: draw.ellipse(target, (1, 2, 3), (0, 0, 4, 4), a)",
    "raised: rounded_rect radius": "again = lambda: rounded_rect((4, 4), a, (0, 0, 0))",
    "raised: rounded_rect size item": "again = lambda: rounded_rect((a, 4), 2, (0, 0, 0))",
    "raised: rounded_rect colour channel": "again = lambda: rounded_rect((4, 4), 2, (0, a, 0))",
    "raised: rounded_rect_outline width": "again = lambda: rounded_rect_outline((4, 4), 1, a, 'red')",
}

LIMITS = {**dict.fromkeys(PATHS, DEFAULT_LIMIT), **dict.fromkeys(RAISED_PATHS, RAISED_LIMIT)}
SOURCES = {**PATHS, **RAISED_PATHS}


@pytest.fixture(scope="module")
def recursions():
    with started({path: [sys.executable, "-c",
                         SCRIPT % (textwrap.dedent(SOURCES[path]), LIMITS[path], STACK_SIZE)]
                  for path in SOURCES}) as processes:
        yield processes


@pytest.mark.parametrize("path", SOURCES)
def test_recursion_ends_in_recursion_error(recursions, path):
    out, err = recursions[path].communicate(timeout=300)
    assert recursions[path].returncode == 0, err[-2000:]
    assert out.split() == ["RecursionError"]
