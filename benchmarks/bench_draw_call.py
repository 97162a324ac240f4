#!/usr/bin/env python3
"""The fixed cost of one draw call: `draw.rect` onto a surface where it paints one pixel, where
it paints nothing (clipped away, or a transparent colour) and beside it `pygame.draw.rect` and an
empty C call (`len`) as floors. What a 1x1 call costs beyond nothing painted is the pixels' part;
the rest is binding, colour, format, clip, pixels held and the Rect made.

    python benchmarks/bench_draw_call.py [--quick]
"""

from __future__ import annotations

import argparse
import statistics
import sys

from harness import time_rounds

import pygame
from vestra_ui.fast.shapes import draw


def subjects():
    surface = pygame.Surface((64, 64), pygame.SRCALPHA, 32)
    opaque = pygame.Surface((64, 64), 0, 32)
    clipped = pygame.Surface((64, 64), 0, 32)
    clipped.set_clip((0, 0, 4, 4))
    rect, far, color, clear = (3, 3, 1, 1), (40, 40, 1, 1), (40, 120, 220), (0, 0, 0, 0)
    pg = pygame.draw.rect
    return {
        "draw.rect 1x1, SRCALPHA": lambda: draw.rect(surface, color, rect),
        "draw.rect 1x1, 32-bit": lambda: draw.rect(opaque, color, rect),
        "draw.rect clipped away": lambda: draw.rect(clipped, color, far),
        "draw.rect transparent": lambda: draw.rect(surface, clear, rect),
        "draw.rect 1x1, keywords": lambda: draw.rect(surface, color, rect, width=0, border_radius=0),
        "draw.circle r1": lambda: draw.circle(surface, color, (3, 3), 1),
        "pygame.draw.rect 1x1": lambda: pg(surface, color, rect),
        "len (a C call)": lambda: len(rect),
    }


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="3 rounds of short batches")
    args = parser.parse_args(argv)
    repeats, batch = (3, 0.01) if args.quick else (15, 0.05)
    rounds, _ = time_rounds(subjects(), repeats, batch)
    print(f"{'call':<28} {'median µs':>10} {'min µs':>8}")
    for name, times in rounds.items():
        print(f"{name:<28} {statistics.median(times) * 1e6:>10.3f} {min(times) * 1e6:>8.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
