"""What drawing onto a surface whose channels are not whole bytes costs: the same draw call onto
an 8-bit (palette), 16-bit (RGB565) and 16-bit per-pixel alpha (ARGB4444) surface against a 32-bit
one of the same size, and against pygame.draw on the same surface, in interleaved rounds (medians
of the per-round time ratios).

    python benchmarks/bench_formats.py [--quick]

A benchmark, never a test: it prints the times and ratios and sets no target.
"""
from __future__ import annotations

import argparse
import os
import statistics
import sys
from pathlib import Path

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
sys.path.insert(0, str(Path(__file__).resolve().parent))

import pygame  # noqa: E402

from harness import median_ratio, time_rounds  # noqa: E402
from vestra_ui.fast.shapes import draw  # noqa: E402

FORMATS = {
    "8-bit palette": (0, 8),
    "RGB565": (0, 16),
    "ARGB4444": (pygame.SRCALPHA, 16),
}
OPAQUE = (40, 120, 220)
TRANSLUCENT = (40, 120, 220, 128)


def surface(size, flags, depth):
    s = pygame.Surface(size, flags, depth)
    s.fill((200, 200, 200))
    return s


# label, surface size, pygame.draw function, draw arguments after the surface
CASES = [
    ("opaque fill 200x48 r6", (202, 50), "rect", (OPAQUE, (1, 1, 200, 48), 0, 6)),
    ("alpha 128 fill 200x48 r12", (202, 50), "rect", (TRANSLUCENT, (1, 1, 200, 48), 0, 12)),
    ("opaque fill 640x480 r24", (640, 480), "rect", (OPAQUE, (1, 1, 638, 478), 0, 24)),
    ("alpha 128 fill 640x480 r24", (640, 480), "rect", (TRANSLUCENT, (1, 1, 638, 478), 0, 24)),
    ("outline 2 640x480 r24", (640, 480), "rect", (OPAQUE, (1, 1, 638, 478), 2, 24)),
    ("alpha 128 circle r100", (202, 202), "circle", (TRANSLUCENT, (101, 101), 100)),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="few short rounds: a smoke run")
    args = parser.parse_args()
    repeats, batch = (5, 0.01) if args.quick else (21, 0.05)
    print(f"pygame {pygame.version.ver}, SDL {'.'.join(map(str, pygame.get_sdl_version()))}")
    print(f"{'case':28s} {'format':14s} {'draw':>10s} {'on 32-bit':>10s} {'ratio':>6s} "
          f"{'pygame.draw':>12s} {'ratio':>6s}")
    for label, size, function, arguments in CASES:
        ours, theirs = getattr(draw, function), getattr(pygame.draw, function)
        wide = surface(size, 0, 32)
        for name, (flags, depth) in FORMATS.items():
            a, b = surface(size, flags, depth), surface(size, flags, depth)
            rounds, _ = time_rounds({
                "draw": lambda: ours(a, *arguments),
                "32-bit": lambda: ours(wide, *arguments),
                "pygame": lambda: theirs(b, *arguments),
            }, repeats, batch)
            us = {k: statistics.median(v) * 1e6 for k, v in rounds.items()}
            print(f"{label:28s} {name:14s} {us['draw']:8.1f}us {us['32-bit']:8.1f}us "
                  f"{median_ratio(rounds['draw'], rounds['32-bit']):6.2f} {us['pygame']:10.1f}us "
                  f"{median_ratio(rounds['draw'], rounds['pygame']):6.2f}", flush=True)


if __name__ == "__main__":
    main()
