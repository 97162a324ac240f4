"""draw.rect, draw.circle, draw.ellipse and draw.shadow side by side with what a pygame user would
otherwise call, on the same 32-bit surface with the same arguments, and with Blend2D drawing the
same shape into its own image of the same size, in interleaved rounds (medians of the per-round time ratios).

    python benchmarks/bench_draw.py [--quick]

Prints each comparison and its target as PASS or MISS; a benchmark, never a test.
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

import numpy as np  # noqa: E402
import pygame  # noqa: E402
import pygame.gfxdraw  # noqa: E402

from harness import median_ratio, threads_rate, time_batch  # noqa: E402
from vestra_ui.fast.shapes import draw, rounded_rect  # noqa: E402

OPAQUE = (40, 120, 220)
TRANSLUCENT = (40, 120, 220, 128)
SIZES = [(24, 24), (200, 48), (640, 480), (1920, 1080)]


def surface(w, h):
    s = pygame.Surface((w, h), 0, 32)
    s.fill((200, 200, 200))
    return s


def rounds_of(subjects, repeats, batch_seconds):
    """Seconds per call of each subject, one list per subject, rounds interleaved and rotated."""
    counts = {}
    for name, fn in subjects.items():
        fn()
        once = min(time_batch(fn, 1) for _ in range(3))
        counts[name] = max(1, min(100_000, int(batch_seconds / max(once, 1e-9))))
    rounds = {name: [] for name in subjects}
    order = list(subjects)
    for r in range(repeats):
        for name in order[r % len(order):] + order[:r % len(order)]:
            rounds[name].append(time_batch(subjects[name], counts[name]))
    return rounds


results = []


def compare(label, ours, theirs, limit, repeats, batch, mode="at most"):
    """Our time / their time per round; the target is `ours <= limit * theirs`."""
    rounds = rounds_of({"draw.rect": ours, "other": theirs}, repeats, batch)
    ratio = median_ratio(rounds["draw.rect"], rounds["other"])
    if limit is None:  # a figure for the record, with no target
        us = statistics.median(rounds["draw.rect"]) * 1e6
        them = statistics.median(rounds["other"]) * 1e6
        print(f"      {label:58s} {us:9.1f} us vs {them:9.1f} us  ratio {ratio:5.2f}", flush=True)
        return
    ok = ratio <= limit
    us = statistics.median(rounds["draw.rect"]) * 1e6
    them = statistics.median(rounds["other"]) * 1e6
    line = (f"{'PASS' if ok else 'MISS'}  {label:58s} {us:9.1f} us vs {them:9.1f} us  "
            f"ratio {ratio:5.2f} ({mode} {limit:g})")
    print(line, flush=True)
    results.append(line)


def skia_into(target, w, h, radius, color, width=0):
    """skia-python drawing a rounded rect into the pygame surface's own memory."""
    import skia

    pixels = np.frombuffer(target.get_buffer(), np.uint8).reshape(h, target.get_pitch() // 4, 4)[:, :w]
    canvas_surface = skia.Surface(pixels, colorType=skia.kBGRA_8888_ColorType,
                                  alphaType=skia.kPremul_AlphaType)
    canvas = canvas_surface.getCanvas()
    alpha = color[3] if len(color) > 3 else 255
    paint = skia.Paint(AntiAlias=True, Color=skia.ColorSetARGB(alpha, *color[:3]))
    rect = skia.Rect.MakeLTRB(1, 1, w - 1, h - 1)
    if width:
        paint.setStyle(skia.Paint.kStroke_Style)
        paint.setStrokeWidth(width)
        rect = rect.makeInset(width / 2, width / 2)
    rrect = skia.RRect.MakeRectXY(rect, radius, radius)
    return lambda: canvas.drawRRect(rrect, paint)


def blend2d_rect(blend2d, w, h, radius, color, width=0):
    """Blend2D drawing the same rounded rect into an image of its own, as a Python user calls
    it: a path of lines and arcs, filled or stroked, each call a context's begin and end."""
    import math

    image = blend2d.Image(w, h)
    x0, y0, x1, y1 = 1.0, 1.0, w - 1.0, h - 1.0
    if width:
        x0, y0, x1, y1 = x0 + width / 2, y0 + width / 2, x1 - width / 2, y1 - width / 2
    r = min(float(radius), (x1 - x0) / 2, (y1 - y0) / 2)
    if width:
        r = max(r - width / 2, 0.0)
    alpha = color[3] if len(color) > 3 else 255

    def call():
        path = blend2d.Path()
        path.move_to(x0 + r, y0)
        path.line_to(x1 - r, y0)
        path.arc_to(x1 - r, y0 + r, r, r, -math.pi / 2, math.pi / 2)
        path.line_to(x1, y1 - r)
        path.arc_to(x1 - r, y1 - r, r, r, 0, math.pi / 2)
        path.line_to(x0 + r, y1)
        path.arc_to(x0 + r, y1 - r, r, r, math.pi / 2, math.pi / 2)
        path.line_to(x0, y0 + r)
        path.arc_to(x0 + r, y0 + r, r, r, math.pi, math.pi / 2)
        path.close()
        context = blend2d.Context(image)
        if width:
            context.set_stroke_width(width)
            context.set_stroke_style_rgba(*color[:3], alpha)
            context.stroke_path(path)
        else:
            context.set_fill_style_rgba(*color[:3], alpha)
            context.fill_path(path)
        context.end()

    return call


def line_benchmarks(blend2d, repeats, batch):
    """Lines, polygons and arcs: against pygame.draw (aliased) and Blend2D (stroking the same
    segments with butt caps and miter joins, filling the same polygons, into its own image)."""
    import math

    rng = np.random.default_rng(7)
    chart = [(x * 1920 / 1999, 540 + 300 * math.sin(x / 90) + float(rng.normal(0, 20))) for x in range(2000)]
    separators = [((10.0, 4.0 + 5 * k), (310.0, 4.0 + 5 * k), 1 if k % 2 else 1.5) for k in range(200)]
    star = [(400 + (390 if k % 2 == 0 else 160) * math.cos(k * math.pi / 64),
             400 + (390 if k % 2 == 0 else 160) * math.sin(k * math.pi / 64)) for k in range(128)]
    cases = []
    big, small, square = surface(1920, 1080), surface(320, 1010), surface(800, 800)
    ring = surface(200, 200)
    cases.append(("2000-point polyline width 2, 1920x1080",
                  lambda: draw.lines(big, OPAQUE, False, chart, 2),
                  lambda: pygame.draw.lines(big, OPAQUE, False, chart, 2), chart, False, 2, (1920, 1080)))
    cases.append(("200 separators width 1 and 1.5, 300 px",
                  lambda: [draw.line(small, OPAQUE, a, b, w) for a, b, w in separators],
                  lambda: [pygame.draw.line(small, OPAQUE, a, b, 1) for a, b, _ in separators],
                  None, False, 0, (320, 1010)))
    cases.append(("64-point star polygon 800x800",
                  lambda: draw.polygon(square, OPAQUE, star),
                  lambda: pygame.draw.polygon(square, OPAQUE, star), star, True, 0, (800, 800)))
    cases.append(("arc width 6 on a 200x200 box",
                  lambda: draw.arc(ring, OPAQUE, (2, 2, 196, 196), 0.3, 4.4, 6),
                  lambda: pygame.draw.arc(ring, OPAQUE, (2, 2, 196, 196), 0.3, 4.4, 6), None, False, 6,
                  (200, 200)))
    for label, ours, theirs, points, closed, width, size in cases:
        compare(f"{label} vs pygame.draw", ours, theirs, None, repeats, batch)
        if blend2d is None:
            continue
        image = blend2d.Image(*size)

        def b2d(points=points, closed=closed, width=width, label=label):
            context = blend2d.Context(image)
            context.set_stroke_caps(blend2d.StrokeCap.BUTT)
            context.set_stroke_join(blend2d.StrokeJoin.MITER_BEVEL)
            context.set_stroke_miter_limit(4.0)
            context.set_fill_style_rgba(*OPAQUE, 255)
            context.set_stroke_style_rgba(*OPAQUE, 255)
            if label.startswith("200 separators"):
                for (ax, ay), (bx, by), w in separators:
                    path = blend2d.Path()
                    path.move_to(ax, ay)
                    path.line_to(bx, by)
                    context.set_stroke_width(w)
                    context.stroke_path(path)
            elif label.startswith("arc"):
                path = blend2d.Path()
                path.arc_to(100, 100, 95, 95, -0.3, -4.1, True)
                context.set_stroke_width(width)
                context.stroke_path(path)
            else:
                path = blend2d.Path()
                path.move_to(*points[0])
                for p in points[1:]:
                    path.line_to(*p)
                if closed:
                    path.close()
                    context.fill_path(path)
                else:
                    context.set_stroke_width(width)
                    context.stroke_path(path)
            context.end()

        compare(f"{label} vs Blend2D", ours, b2d, None, repeats, batch)


def threads_throughput(w, h, threads, seconds):
    """Calls per second of `threads` threads each drawing onto its own surface."""
    surfaces = [surface(w, h) for _ in range(threads)]
    return threads_rate(threads, seconds, lambda k: lambda: draw.rect(
        surfaces[k], TRANSLUCENT, (1.5, 1.5, w - 3, h - 3), 0, 24))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="few short rounds: a smoke run")
    args = parser.parse_args()
    repeats, batch = (5, 0.01) if args.quick else (21, 0.05)

    for w, h in [(640, 480), (1920, 1080)]:
        a, b = surface(w, h), surface(w, h)
        rect = (1, 1, w - 2, h - 2)
        for radius in (0, 24):
            compare(f"opaque fill {w}x{h} r{radius} vs pygame.draw.rect",
                    lambda: draw.rect(a, OPAQUE, rect, 0, radius),
                    lambda: pygame.draw.rect(b, OPAQUE, rect, 0, radius), 1.25, repeats, batch)
            compare(f"outline 2 {w}x{h} r{radius} vs pygame.draw.rect",
                    lambda: draw.rect(a, OPAQUE, rect, 2, radius),
                    lambda: pygame.draw.rect(b, OPAQUE, rect, 2, radius), 1.5, repeats, batch)
    for w, h in [(24, 24), (200, 48)]:
        a, b = surface(w + 2, h + 2), surface(w + 2, h + 2)
        rect = (1, 1, w, h)
        for radius in (0, 6):
            compare(f"opaque fill {w}x{h} r{radius} vs pygame.draw.rect",
                    lambda: draw.rect(a, OPAQUE, rect, 0, radius),
                    lambda: pygame.draw.rect(b, OPAQUE, rect, 0, radius), 2, repeats, batch)

    for w, h in SIZES:
        a, b = surface(w, h), surface(w, h)
        rect = (1, 1, w - 2, h - 2)
        compare(f"alpha 128 fill {w}x{h} square vs gfxdraw.box",
                lambda: draw.rect(a, TRANSLUCENT, rect),
                lambda: pygame.gfxdraw.box(b, rect, TRANSLUCENT), 1.0, repeats, batch, "below")

    for w, h in SIZES[1:]:
        a, b = surface(w, h), surface(w, h)
        radius = min(24, h // 4)

        def made_and_blitted():
            b.blit(rounded_rect((w - 2, h - 2), radius, TRANSLUCENT), (1, 1))

        compare(f"alpha 128 fill {w}x{h} r{radius} vs rounded_rect + blit",
                lambda: draw.rect(a, TRANSLUCENT, (1, 1, w - 2, h - 2), 0, radius),
                made_and_blitted, 0.5, repeats, batch)

    try:
        import skia  # noqa: F401
        have_skia = True
    except ImportError:
        have_skia = False
        print("skia-python is not installed: the skia comparisons are left out")
    if have_skia:
        for w, h in SIZES:
            radius = min(24, h // 4)
            for color, width in ((OPAQUE, 0), (TRANSLUCENT, 0), (OPAQUE, 2)):
                a, b = surface(w, h), surface(w, h)
                compare(f"{'opaque' if color is OPAQUE else 'alpha 128'} {'fill' if not width else 'outline 2'} "
                        f"{w}x{h} r{radius} vs skia into the surface",
                        lambda: draw.rect(a, color, (1, 1, w - 2, h - 2), width, radius),
                        skia_into(b, w, h, radius, color, width), 1.0, repeats, batch, "below")

    # The round shapes cost what the rect with the same box and radius min/2 costs.
    for w, h in SIZES:
        a, b = surface(w, h), surface(w, h)
        r = min(w, h) / 2
        compare(f"draw.circle {w}x{h} box vs draw.rect r{r:g}",
                lambda: draw.circle(a, OPAQUE, (w / 2, h / 2), r),
                lambda: draw.rect(b, OPAQUE, (w / 2 - r, h / 2 - r, 2 * r, 2 * r), 0, r), 1.1, repeats, batch)
        compare(f"draw.ellipse {w}x{h} vs draw.rect r{r:g}",
                lambda: draw.ellipse(a, OPAQUE, (1, 1, w - 2, h - 2)),
                lambda: draw.rect(b, OPAQUE, (1, 1, w - 2, h - 2), 0, (min(w, h) - 2) / 2), 1.1, repeats, batch)

    try:
        import blend2d
    except ImportError:
        blend2d = None
        print("blend2d-py is not installed: the Blend2D comparisons are left out")
    if blend2d is not None:
        for w, h in SIZES:
            for radius in sorted({0, 12, min(w, h) // 4, min(w, h) // 2}):
                for color, width in ((OPAQUE, 0), (TRANSLUCENT, 0), (OPAQUE, 2)):
                    a = surface(w, h)
                    fill = blend2d_rect(blend2d, w, h, radius, color, width)
                    name = "opaque" if color is OPAQUE else "alpha 128"
                    compare(f"{name} {'fill' if not width else 'outline 2'} {w}x{h} r{radius} vs Blend2D",
                            lambda: draw.rect(a, color, (1, 1, w - 2, h - 2), width, radius),
                            fill, None, repeats, batch)

    # A box shadow costs a few times a translucent fill of the pixels it changes.
    for (w, h), rect, blur, radius, limit in [((1920, 1080), (100, 100, 1720, 880), 24, 12, 3.0),
                                              ((320, 120), (40, 36, 240, 48), 8, 6, None)]:
        a, b = surface(w, h), surface(w, h)
        changed = draw.shadow(surface(w, h), TRANSLUCENT, rect, blur, 0, radius)
        compare(f"draw.shadow {rect[2]}x{rect[3]} blur {blur} r{radius} vs alpha 128 fill {changed.w}x{changed.h}",
                lambda: draw.shadow(a, TRANSLUCENT, rect, blur, 0, radius),
                lambda: draw.rect(b, TRANSLUCENT, changed), limit, repeats, batch)

    line_benchmarks(blend2d, repeats, batch)

    seconds = 0.5 if args.quick else 2.0
    one = statistics.median(threads_throughput(1920, 1080, 1, seconds) for _ in range(3))
    four = statistics.median(threads_throughput(1920, 1080, 4, seconds) for _ in range(3))
    ratio = four / one
    line = (f"{'PASS' if ratio >= 2.5 else 'MISS'}  {'4 threads onto 4 surfaces 1920x1080 alpha 128 r24':58s} "
            f"{four:9.1f}/s vs {one:9.1f}/s  ratio {ratio:5.2f} (at least 2.5)")
    print(line)
    results.append(line)
    missed = sum(line.startswith("MISS") for line in results)
    print(f"{len(results) - missed} of {len(results)} targets met")


if __name__ == "__main__":
    main()
