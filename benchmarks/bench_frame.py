"""Whole-frame and whole-machine figures for `draw`: a UI frame against Blend2D drawing the same frame
into its own image, a 4096x4096 fill against Surface.fill, and threads drawing onto surfaces of their
own against the scaling of a 4-thread memset of the same bytes, measured in the same run.

    python benchmarks/bench_frame.py [--quick]

Prints each comparison and its target as PASS or MISS; a benchmark, never a test.
"""
from __future__ import annotations

import argparse
import ctypes
import math
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import bench_draw  # noqa: E402  (sets the dummy video driver before pygame starts)
from bench_draw import compare, surface  # noqa: E402
from harness import threads_rate  # noqa: E402
from vestra_ui.fast.shapes import draw  # noqa: E402

PANEL, CARD, EDGE = (30, 34, 42), (52, 58, 70), (90, 98, 116)
BUTTON, CHIP = (40, 120, 220), (240, 180, 60, 160)


def frame_layout():
    """(rect, radius) of the frame's shapes: 30 cards 300x120 r12 (each with a 1 px outline), 120
    buttons 120x32 r8 and 40 chips 80x24 r12, over a background panel."""
    cards = [((20 + 315 * (k % 6), 20 + 135 * (k // 6), 300, 120), 12) for k in range(30)]
    buttons = [((30 + 158 * (k % 12), 700 + 29 * (k // 12), 120, 32), 8) for k in range(120)]
    chips = [((40 + 94 * (k % 20), 1000 + 30 * (k // 20), 80, 24), 12) for k in range(40)]
    return cards, buttons, chips


def ours_frame(target):
    cards, buttons, chips = frame_layout()

    def frame():
        draw.rect(target, PANEL, (0, 0, 1920, 1080))
        for rect, r in cards:
            draw.rect(target, CARD, rect, 1, r, border_color=EDGE)
        for rect, r in buttons:
            draw.rect(target, BUTTON, rect, 0, r)
        for rect, r in chips:
            draw.rect(target, CHIP, rect, 0, r)

    return frame


def blend2d_frame(blend2d):
    image = blend2d.Image(1920, 1080)
    cards, buttons, chips = frame_layout()

    def rounded(x, y, w, h, r):
        path = blend2d.Path()
        path.move_to(x + r, y)
        path.line_to(x + w - r, y)
        path.arc_to(x + w - r, y + r, r, r, -math.pi / 2, math.pi / 2)
        path.line_to(x + w, y + h - r)
        path.arc_to(x + w - r, y + h - r, r, r, 0, math.pi / 2)
        path.line_to(x + r, y + h)
        path.arc_to(x + r, y + h - r, r, r, math.pi / 2, math.pi / 2)
        path.line_to(x, y + r)
        path.arc_to(x + r, y + r, r, r, math.pi, math.pi / 2)
        path.close()
        return path

    def frame():
        context = blend2d.Context(image)
        context.set_fill_style_rgba(*PANEL, 255)
        context.fill_path(rounded(0, 0, 1920, 1080, 0))
        context.set_stroke_width(1)
        context.set_stroke_style_rgba(*EDGE, 255)
        for (x, y, w, h), r in cards:
            context.set_fill_style_rgba(*CARD, 255)
            context.fill_path(rounded(x, y, w, h, r))
            context.stroke_path(rounded(x + 0.5, y + 0.5, w - 1, h - 1, r - 0.5))
        context.set_fill_style_rgba(*BUTTON, 255)
        for (x, y, w, h), r in buttons:
            context.fill_path(rounded(x, y, w, h, r))
        context.set_fill_style_rgba(*CHIP)
        for (x, y, w, h), r in chips:
            context.fill_path(rounded(x, y, w, h, r))
        context.end()

    return frame


def scaling(seconds, work_of):
    one = statistics.median(threads_rate(1, seconds, work_of) for _ in range(3))
    four = statistics.median(threads_rate(4, seconds, work_of) for _ in range(3))
    return four / one


def record(ok, label, text):
    line = f"{'PASS' if ok else 'MISS'}  {label:58s} {text}"
    print(line, flush=True)
    bench_draw.results.append(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="few short rounds: a smoke run")
    args = parser.parse_args()
    repeats, batch = (5, 0.02) if args.quick else (15, 0.1)
    seconds = 0.3 if args.quick else 1.5

    try:
        import blend2d
    except ImportError:
        blend2d = None
        print("blend2d-py is not installed: the Blend2D frame is left out")
    if blend2d is not None:
        compare("UI frame 1920x1080: panel, 30 cards, 120 buttons, 40 chips vs Blend2D",
                ours_frame(surface(1920, 1080)), blend2d_frame(blend2d), 0.9, repeats, batch)

    big, other = surface(4096, 4096), surface(4096, 4096)
    compare("opaque fill 4096x4096 vs Surface.fill",
            lambda: draw.rect(big, BUTTON, (0, 0, 4096, 4096)), lambda: other.fill(BUTTON), 1.1, repeats, batch)

    # Threads, a surface each. ctypes lets the interpreter lock go around the memset it calls.
    size = 1920 * 1080 * 4
    buffers = [ctypes.create_string_buffer(size) for _ in range(4)]
    memset = scaling(seconds, lambda k: lambda: ctypes.memset(buffers[k], 7, size))
    surfaces = [surface(1920, 1080) for _ in range(4)]
    ours = scaling(seconds, lambda k: lambda: draw.rect(surfaces[k], BUTTON, (0, 0, 1920, 1080)))
    record(ours >= 0.9 * memset, "4 threads 1920x1080 opaque fill, scaling vs a 4-thread memset",
           f"{ours:5.2f}x vs {memset:5.2f}x  (at least 0.9 of it)")
    small = [surface(202, 50) for _ in range(4)]
    ours = scaling(seconds, lambda k: lambda: draw.rect(small[k], BUTTON, (1, 1, 200, 48), 0, 10))
    record(ours >= 1.0, "4 threads 200x48 r10, rate vs one thread", f"{ours:5.2f}x  (at least 1.0)")

    missed = sum(line.startswith("MISS") for line in bench_draw.results)
    print(f"{len(bench_draw.results) - missed} of {len(bench_draw.results)} targets met")


if __name__ == "__main__":
    main()
