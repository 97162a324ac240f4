"""The paints a GUI's widgets need, each against what it should cost: a fill with its border in
one call against the fill alone, gradients against a solid fill of the same shape, box shadows
against a translucent draw.rect of the box they change, premultiplied blending against Blend2D
(whose pixels are premultiplied too), and a whole button against one opaque rect of its box.
Interleaved rounds, medians of the per-round ratios, as bench_draw.py times them.

    python benchmarks/bench_paints.py [--quick]

Prints each comparison and its target as PASS or MISS; a benchmark, never a test.
"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import bench_draw  # noqa: E402  (sets the dummy video driver before pygame starts)
from bench_draw import blend2d_rect, compare, surface  # noqa: E402
from vestra_ui.fast.shapes import draw  # noqa: E402

FILL, BORDER = (40, 120, 220), (250, 250, 250)
TRANSLUCENT = (40, 120, 220, 128)


def gradients(w, h):
    """The gradients a theme uses across a box of w x h at (1, 1)."""
    top, bottom = (90, 140, 250), (30, 60, 170)
    return {
        "vertical": draw.LinearGradient((0, 1), (0, h + 1), [top, bottom]),
        "horizontal": draw.LinearGradient((1, 0), (w + 1, 0), [top, bottom]),
        "diagonal": draw.LinearGradient((1, 1), (w + 1, h + 1), [top, bottom]),
        "radial": draw.RadialGradient((w / 2, h / 2), max(w, h) / 2, [top, bottom]),
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="few short rounds: a smoke run")
    args = parser.parse_args()
    repeats, batch = (5, 0.01) if args.quick else (15, 0.05)

    for w, h, r in [(200, 48, 10), (640, 480, 12)]:
        a, b = surface(w + 2, h + 2), surface(w + 2, h + 2)
        box = (1, 1, w, h)
        compare(f"fill + border 2 in one call {w}x{h} r{r} vs the fill alone",
                lambda: draw.rect(a, FILL, box, 2, r, border_color=BORDER),
                lambda: draw.rect(b, FILL, box, 0, r), 1.15, repeats, batch)

    for w, h in [(640, 480), (1920, 1080)]:
        a, b = surface(w + 2, h + 2), surface(w + 2, h + 2)
        box = (1, 1, w, h)
        for name, paint in gradients(w, h).items():
            compare(f"{name} gradient fill {w}x{h} r12 vs a solid fill",
                    lambda: draw.rect(a, paint, box, 0, 12),
                    lambda: draw.rect(b, FILL, box, 0, 12), 1.5, repeats, batch)

    if hasattr(draw, "shadow"):
        for w, h, blur, r in [(1920, 1080, 24, 12), (240, 48, 8, 10)]:
            margin = 2 * blur
            a, b = surface(w + 2 * margin, h + 2 * margin), surface(w + 2 * margin, h + 2 * margin)
            box = (margin, margin, w, h)
            changed = draw.shadow(a, (0, 0, 0, 128), box, blur, 0, r)
            compare(f"draw.shadow {w}x{h} blur {blur} r{r} vs alpha 128 draw.rect of its changed box",
                    lambda: draw.shadow(a, (0, 0, 0, 128), box, blur, 0, r),
                    lambda: draw.rect(b, (0, 0, 0, 128), changed), 2 if w > 1000 else 3, repeats, batch)

    try:
        import blend2d
    except ImportError:
        blend2d = None
        print("blend2d-py is not installed: the Blend2D comparisons are left out")
    if blend2d is not None:
        for w, h in [(200, 48), (640, 480), (1920, 1080)]:
            a = surface(w, h)
            premultiplied = (20, 60, 110, 128)  # TRANSLUCENT premultiplied
            compare(f"premultiplied alpha 128 fill {w}x{h} r12 vs Blend2D",
                    lambda: draw.rect(a, premultiplied, (1, 1, w - 2, h - 2), 0, 12, blend="premultiplied"),
                    blend2d_rect(blend2d, w, h, 12, TRANSLUCENT), 1.0, repeats, batch)

    # A GUI button: a soft shadow, a vertical gradient and a 2 px border over it, against one
    # opaque rect of the button's box.
    if hasattr(draw, "shadow"):
        a, b = surface(300, 100), surface(300, 100)
        button = (30, 26, 240, 48)
        face = draw.LinearGradient((0, 26), (0, 74), [(90, 140, 250), (30, 60, 170)])

        def widget():
            draw.shadow(a, (0, 0, 0, 110), button, 6, 0, 10)
            draw.rect(a, face, button, 2, 10, border_color=(20, 40, 110))

        compare("button 240x48 r10: shadow blur 6, gradient, border 2 vs one opaque rect",
                widget, lambda: draw.rect(b, FILL, button, 0, 10), 3, repeats, batch)

    missed = sum(line.startswith("MISS") for line in bench_draw.results)
    print(f"{len(bench_draw.results) - missed} of {len(bench_draw.results)} targets met")


if __name__ == "__main__":
    main()
