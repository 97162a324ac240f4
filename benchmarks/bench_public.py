#!/usr/bin/env python3
"""Benchmark of the public functions against the native calls they make.

`rounded_rect` and `rounded_rect_outline` read what pygame code passes and then call the native
function; this measures what that reading costs, as the ratio of a public call to the native call
with the exact tuples it makes, at the small sizes where the drawing itself is cheapest. Each
round times one batch of every subject of a case in an order that rotates from round to round;
the ratio is the median of the per-round ratios. The target is a ratio of at most 1.15 for both
functions at 24x24 and 120x40 with the arguments as written in the README; it reports PASS or
MISS and never fails on a timing.

    python benchmarks/bench_public.py            # about half a minute
    python benchmarks/bench_public.py --quick    # smoke run
"""

from __future__ import annotations

import argparse
import gc
import os
import statistics
import sys
import time

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import pygame  # noqa: E402

from vestra_ui.fast.shapes import fast_shapes, rounded_rect, rounded_rect_outline  # noqa: E402

TARGET = 1.15
SIZES = [(24, 24), (120, 40)]
RADIUS, WIDTH = 8, 2


def forms(w: int, h: int):
    """(label, size, color) as pygame code writes them; the first is the target's."""
    return [
        ("tuples", (w, h), (40, 120, 220)),
        ("Color, list", [w, h], pygame.Color(40, 120, 220)),
        ("Rect, name", pygame.Rect(0, 0, w, h), "white"),
    ]


def time_batch(fn, n: int) -> float:
    clock = time.perf_counter_ns
    start = clock()
    for _ in range(n):
        fn()
    return (clock() - start) / n


def compare(public, native, rounds: int, batch: int) -> tuple[float, float, float]:
    """Median public and native ns per call, and the median per-round ratio."""
    times = {"public": [], "native": []}
    subjects = {"public": public, "native": native}
    gc.collect()
    gc.disable()
    try:
        for r in range(rounds):
            for name in (("public", "native") if r % 2 == 0 else ("native", "public")):
                times[name].append(time_batch(subjects[name], batch))
    finally:
        gc.enable()
    ratios = [p / n for p, n in zip(times["public"], times["native"])]
    return statistics.median(times["public"]), statistics.median(times["native"]), statistics.median(ratios)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="smoke run: few short rounds")
    args = parser.parse_args(argv)
    rounds, batch = (5, 500) if args.quick else (31, 3000)
    filled, outline = fast_shapes._create_rounded_rect_surface_optimized, fast_shapes._create_outlined_rounded_rect_sdf

    print(f"public call / native call, median of {rounds} interleaved rounds of {batch} calls")
    print(f"{'function':22s} {'size':8s} {'arguments':12s} {'public':>9s} {'native':>9s} {'ratio':>6s}")
    verdicts = []
    for w, h in SIZES:
        for i, (label, size, color) in enumerate(forms(w, h)):
            exact_color = tuple(pygame.Color(color)) if not isinstance(color, tuple) else color
            cases = [
                ("rounded_rect", lambda s=size, c=color: rounded_rect(s, RADIUS, c),
                 lambda c=exact_color: filled((w, h), RADIUS, c)),
                ("rounded_rect_outline", lambda s=size, c=color: rounded_rect_outline(s, RADIUS, WIDTH, c),
                 lambda c=exact_color: outline((w, h), RADIUS, float(WIDTH), c)),
            ]
            for name, public, native in cases:
                p, n, ratio = compare(public, native, rounds, batch)
                print(f"{name:22s} {w}x{h:<5d} {label:12s} {p / 1000:7.2f}us {n / 1000:7.2f}us {ratio:6.3f}")
                if i == 0:
                    verdicts.append((f"{name} at {w}x{h}", ratio))
    print()
    for what, ratio in verdicts:
        print(f"{'PASS' if ratio <= TARGET else 'MISS'}  {what}: {ratio:.3f} (target <= {TARGET})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
