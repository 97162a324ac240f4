#!/usr/bin/env python3
"""The module's own cost per call, apart from pygame's: each function called with a `pygame`
whose `Surface`, `surfarray.pixels3d` and `surfarray.pixels_alpha` hand back ready-made objects
(one surface and its two arrays, made once), against the same calls made from Python.

Subjects: `module`, the function with the stand-in `pygame`; `python calls`, the same three
calls through the stand-in from a Python function; `python + buffers`, those calls and a buffer
request of each array (`memoryview`), which the module has to make too. What the module costs
beyond `python + buffers` is its own: argument binding and conversion, name look-ups, the
lock's release and the pixel loop.

    python benchmarks/bench_module_cost.py [--quick] [--out DIR]
"""

from __future__ import annotations

import argparse
import statistics
import sys
import types
from pathlib import Path

from harness import median_ratio, time_rounds
from report import write_atomic
from subjects import COLOR, RESULTS, ROOT

import pygame

SIZES = [(2, 2, 1), (24, 24, 6), (200, 48, 12)]
WIDTH = 2.0


def stand_in(w: int, h: int):
    surface = pygame.Surface((w, h), pygame.SRCALPHA)
    rgb = pygame.surfarray.pixels3d(surface)
    alpha = pygame.surfarray.pixels_alpha(surface)
    return types.SimpleNamespace(
        SRCALPHA=pygame.SRCALPHA, Surface=lambda size, flags: surface,
        surfarray=types.SimpleNamespace(pixels3d=lambda s: rgb, pixels_alpha=lambda s: alpha))


def subjects_for(kind: str, w: int, h: int, radius: int, fake):
    from vestra_ui.fast.shapes import fast_shapes

    size = (w, h)
    if kind == "filled":
        fn = fast_shapes._create_rounded_rect_surface_optimized
        module = lambda: fn(size, radius, COLOR)  # noqa: E731
    else:
        fn = fast_shapes._create_outlined_rounded_rect_sdf
        module = lambda: fn(size, radius, WIDTH, COLOR)  # noqa: E731

    def python_calls():
        surface = fake.Surface((w, h), fake.SRCALPHA)
        fake.surfarray.pixels3d(surface)
        fake.surfarray.pixels_alpha(surface)
        return surface

    def python_buffers():
        surface = fake.Surface((w, h), fake.SRCALPHA)
        rgb = memoryview(fake.surfarray.pixels3d(surface))
        alpha = memoryview(fake.surfarray.pixels_alpha(surface))
        rgb.release()
        alpha.release()
        return surface

    return {"module": module, "python calls": python_calls, "python + buffers": python_buffers}


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="3 rounds of short batches")
    parser.add_argument("--out", type=Path, help=f"directory for bench_module_cost.md (default "
                        f"{RESULTS.relative_to(ROOT)} for a full run, none for --quick)")
    args = parser.parse_args(argv)
    repeats, batch = (3, 0.005) if args.quick else (15, 0.05)
    out = args.out if args.out or args.quick else RESULTS

    from vestra_ui.fast.shapes import fast_shapes

    lines = ["# The module's own cost", "",
             f"Command: `python benchmarks/bench_module_cost.py{' --quick' if args.quick else ''}`; "
             f"{repeats} interleaved rounds of about {batch * 1000:.0f} ms batches, medians. "
             "`own` is the module's time beyond `python + buffers`.", "",
             "| case | module µs | python calls µs | python + buffers µs | own µs | "
             "module ÷ python calls | module ÷ python + buffers |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    real = fast_shapes.pygame
    try:
        for kind in ("filled", "outline"):
            for w, h, radius in SIZES:
                fake = stand_in(w, h)
                fast_shapes.pygame = fake
                rounds, _ = time_rounds(subjects_for(kind, w, h, radius, fake), repeats, batch)
                fast_shapes.pygame = real
                us = {name: statistics.median(v) * 1e6 for name, v in rounds.items()}
                own = statistics.median(
                    (m - p) * 1e6 for m, p in zip(rounds["module"], rounds["python + buffers"]))
                label = f"{kind if kind == 'filled' else f'outline {WIDTH:g}'} {w}x{h} r{radius}"
                lines.append(
                    f"| {label} | {us['module']:.3f} | {us['python calls']:.3f} | "
                    f"{us['python + buffers']:.3f} | {own:.3f} | "
                    f"{median_ratio(rounds['module'], rounds['python calls']):.2f} | "
                    f"{median_ratio(rounds['module'], rounds['python + buffers']):.2f} |")
                print(lines[-1], file=sys.stderr, flush=True)
    finally:
        fast_shapes.pygame = real
    report = "\n".join(lines) + "\n"
    print(report)
    if out:
        out.mkdir(parents=True, exist_ok=True)
        write_atomic(out / "bench_module_cost.md", report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
