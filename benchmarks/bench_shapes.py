#!/usr/bin/env python3
"""Benchmark of the two `fast_shapes` rasterisers.

Every call of the module pays for a new SRCALPHA surface and its two pixel arrays (the floor) and
has to write w*h*4 bytes at least once (the bandwidth limit: the floor plus one memset of that
many bytes). The module is measured against both, and against what a pygame user would pick
instead: `pygame.draw.rect` with `border_radius`, a NumPy-vectorised version with the same output,
and skia-python's anti-aliased round rect.

Within each case (shape, size) all subjects are timed in rounds: each round times one batch of
every subject, in an order that rotates from round to round, so a slow spell of the machine hits
all subjects alike. Times are the median over the rounds, and ratios are the median of the
per-round ratios. The script reports the targets it was written for as PASS or MISS; it never
fails on a timing.

    python benchmarks/bench_shapes.py            # full run, a few minutes; writes benchmarks/results/
    python benchmarks/bench_shapes.py --quick    # smoke run; prints only unless --out is given
"""

from __future__ import annotations

import argparse
import dataclasses
import datetime
import gc
import importlib.util
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import time
import tracemalloc
from collections.abc import Callable
from pathlib import Path

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import numpy as np  # noqa: E402
import pygame  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
RESULTS = ROOT / "benchmarks" / "results"
COLOR = (40, 120, 220, 255)

# (w, h, radius); the outline is drawn with width 2.0 everywhere and also 8.0 at the largest two.
SIZES = [(24, 24, 6), (200, 48, 12), (640, 480, 24), (1920, 1080, 32), (4096, 4096, 64)]
WIDE_OUTLINE = 8.0

MODULE = "fast_shapes"
FLOOR = "floor"
LIMIT = "limit"
SUBJECTS = [MODULE, FLOOR, LIMIT, "draw.rect", "numpy", "skia"]


@dataclasses.dataclass(frozen=True)
class Case:
    kind: str  # "filled" or "outline"
    w: int
    h: int
    radius: int
    width: float | None = None  # outline stroke width

    @property
    def pixels(self) -> int:
        return self.w * self.h

    @property
    def size(self) -> str:
        return f"{self.w}x{self.h}"

    @property
    def series(self) -> str:
        return "filled" if self.kind == "filled" else f"outline {self.width:g}"

    def label(self) -> str:
        return f"{self.series} {self.size} r{self.radius}"


def all_cases(sizes) -> list[Case]:
    cases = [Case("filled", w, h, r) for w, h, r in sizes]
    cases += [Case("outline", w, h, r, 2.0) for w, h, r in sizes]
    cases += [Case("outline", w, h, r, WIDE_OUTLINE) for w, h, r in sizes if (w, h, r) in SIZES[-2:]]
    return cases


# --- subjects -------------------------------------------------------------------------------
# Each factory returns a callable that makes one new image and returns it, or raises
# Unavailable with the reason the subject is skipped.


class Unavailable(Exception):
    pass


_imports: dict[str, object] = {}


def _import(name: str, loader: Callable[[], object]):
    if name not in _imports:
        try:
            _imports[name] = loader()
        except Exception as exc:  # any import failure means "skip", with the reason shown
            _imports[name] = Unavailable(f"{name}: {type(exc).__name__}: {exc}".splitlines()[0])
    found = _imports[name]
    if isinstance(found, Unavailable):
        raise found
    return found


def _load_module():
    from vestra_ui.fast.shapes import fast_shapes

    # A shell without kernels imports fine; only time a module that draws.
    surface = fast_shapes._create_rounded_rect_surface_optimized((24, 24), 6, COLOR)
    outline = fast_shapes._create_outlined_rounded_rect_sdf((24, 24), 6, 2.0, COLOR)
    if pygame.surfarray.pixels_alpha(surface)[12, 12] != 255:
        raise RuntimeError("the filled rectangle leaves its centre transparent")
    if pygame.surfarray.pixels_alpha(outline)[0, 12] == 0:
        raise RuntimeError("the outline leaves its left edge transparent")
    return fast_shapes


def _load_reference():
    path = ROOT / "tests" / "shape_reference.py"
    if not path.exists():
        raise FileNotFoundError("tests/shape_reference.py is not in this tree yet")
    spec = importlib.util.spec_from_file_location("shape_reference", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    for name in ("filled_alpha", "outline_alpha"):
        if not hasattr(module, name):
            raise AttributeError(f"tests/shape_reference.py has no {name}")
    return module


def _load_skia():
    import skia

    return skia


def subject_module(case: Case):
    fs = _import(MODULE, _load_module)
    size, radius = (case.w, case.h), case.radius
    if case.kind == "filled":
        fn = fs._create_rounded_rect_surface_optimized
        return lambda: fn(size, radius, COLOR)
    fn, width = fs._create_outlined_rounded_rect_sdf, case.width
    return lambda: fn(size, radius, width, COLOR)


def _floor(size):
    surface = pygame.Surface(size, pygame.SRCALPHA)
    rgb = pygame.surfarray.pixels3d(surface)
    alpha = pygame.surfarray.pixels_alpha(surface)
    del rgb, alpha
    return surface


def subject_floor(case: Case):
    size = (case.w, case.h)
    return lambda: _floor(size)


def subject_limit(case: Case):
    size = (case.w, case.h)
    frombuffer, u8 = np.frombuffer, np.uint8

    # The w*h*4 bytes are written into the new surface itself, as the module has to: a separate
    # preallocated buffer is cold in cache where the just-zeroed surface is warm, which made the
    # limit lenient by up to 2x at 1920x1080. A one-byte fill of a contiguous array is a memset,
    # and cheaper to call than ctypes.memset, which would flatter the module at the small sizes.
    def call():
        surface = _floor(size)
        view = surface.get_view("0")  # the pixel bytes, contiguous (pitch is w*4 at 32 bpp)
        frombuffer(view, u8).fill(0x5A)
        del view
        return surface

    return call


def subject_draw_rect(case: Case):
    size, radius, color = (case.w, case.h), case.radius, COLOR
    draw, rect = pygame.draw.rect, pygame.Rect(0, 0, case.w, case.h)
    width = 0 if case.kind == "filled" else max(1, round(case.width))

    def call():
        surface = pygame.Surface(size, pygame.SRCALPHA)
        draw(surface, color, rect, width, border_radius=radius)
        return surface

    return call


def _oriented(alpha: np.ndarray, w: int, h: int) -> np.ndarray:
    # pixels_alpha is indexed [x, y]; accept the reference's array either way round.
    if alpha.shape == (w, h):
        return alpha
    if alpha.shape == (h, w):
        return alpha.T
    raise ValueError(f"reference returned shape {alpha.shape} for a {w}x{h} surface")


def subject_numpy(case: Case):
    ref = _import("numpy reference", _load_reference)
    w, h, radius, alpha = case.w, case.h, case.radius, COLOR[3]
    if case.kind == "filled":
        make = lambda: ref.filled_alpha(w, h, radius, alpha)  # noqa: E731
    else:
        width = case.width
        make = lambda: ref.outline_alpha(w, h, radius, width, alpha)  # noqa: E731
    rgb_value = np.array(COLOR[:3], np.uint8)

    def call():
        surface = pygame.Surface((w, h), pygame.SRCALPHA)
        rgb = pygame.surfarray.pixels3d(surface)
        rgb[...] = rgb_value
        del rgb
        view = pygame.surfarray.pixels_alpha(surface)
        view[...] = _oriented(np.asarray(make()), w, h)
        del view
        return surface

    return call


def subject_skia(case: Case):
    skia = _import("skia", _load_skia)
    w, h = case.w, case.h
    paint = skia.Paint(AntiAlias=True, Color=skia.ColorSetARGB(COLOR[3], *COLOR[:3]))
    if case.kind == "filled":
        rect = skia.Rect.MakeLTRB(0, 0, w, h)
    else:
        # The stroke is centred on its path: inset by half the width to keep it on the surface.
        paint.setStyle(skia.Paint.kStroke_Style)
        paint.setStrokeWidth(case.width)
        half = case.width / 2
        rect = skia.Rect.MakeLTRB(half, half, w - half, h - half)
    rrect = skia.RRect.MakeRectXY(rect, case.radius, case.radius)

    def call():
        surface = skia.Surface(w, h)
        surface.getCanvas().drawRRect(rrect, paint)
        surface.flushAndSubmit()
        return surface

    return call


FACTORIES = {
    MODULE: subject_module,
    FLOOR: subject_floor,
    LIMIT: subject_limit,
    "draw.rect": subject_draw_rect,
    "numpy": subject_numpy,
    "skia": subject_skia,
}


def make_subject(name: str, case: Case):
    try:
        fn = FACTORIES[name](case)
        fn()  # also the first warm-up call
        return fn, None
    except Unavailable as exc:
        return None, str(exc)
    except Exception as exc:  # a subject that fails on this case is reported, not fatal
        return None, f"{name}: {type(exc).__name__}: {exc}"


# --- timing ---------------------------------------------------------------------------------


def time_batch(fn, n: int) -> float:
    """Seconds per call over a batch of n calls; each result is dropped before the next call."""
    clock = time.perf_counter_ns
    start = clock()
    for _ in range(n):
        fn()
    return (clock() - start) / n * 1e-9


def measure_case(case: Case, names, repeats: int, batch_seconds: float, log) -> dict:
    subjects, skipped = {}, {}
    for name in names:
        fn, reason = make_subject(name, case)
        if fn is None:
            skipped[name] = reason
        else:
            subjects[name] = fn
    # Calibrate: enough calls per batch to fill batch_seconds, at least one.
    counts = {}
    for name, fn in subjects.items():
        once = min(time_batch(fn, 1) for _ in range(2))
        counts[name] = max(1, min(100_000, int(batch_seconds / max(once, 1e-9))))
    rounds: dict[str, list[float]] = {name: [] for name in subjects}
    order = list(subjects)
    if not order:
        return {"case": case, "rounds": rounds, "counts": counts, "skipped": skipped}
    gc.collect()
    gc_was_enabled = gc.isenabled()
    gc.disable()
    try:
        for r in range(repeats):
            for name in order[r % len(order):] + order[: r % len(order)]:
                rounds[name].append(time_batch(subjects[name], counts[name]))
    finally:
        if gc_was_enabled:
            gc.enable()
    log(f"  {case.label():28s} " + "  ".join(
        f"{n}={statistics.median(v) * 1e6:.1f}us" for n, v in rounds.items()))
    return {"case": case, "rounds": rounds, "counts": counts, "skipped": skipped}


def median_ratio(a: list[float], b: list[float]) -> float:
    return statistics.median(x / y for x, y in zip(a, b))


def spread(values: list[float]) -> float:
    """Interquartile range relative to the median."""
    if len(values) < 4:
        return (max(values) - min(values)) / statistics.median(values)
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / statistics.median(values)


# --- memory ---------------------------------------------------------------------------------


def python_peak(fn) -> int:
    """Peak interpreter memory (tracemalloc) during one call, beyond what was held before."""
    gc.collect()
    tracemalloc.start()
    try:
        fn()
        tracemalloc.reset_peak()
        before = tracemalloc.get_traced_memory()[0]
        result = fn()
        peak = tracemalloc.get_traced_memory()[1]
        del result
    finally:
        tracemalloc.stop()
    return peak - before


def _proc_status() -> dict[str, int]:
    text = Path("/proc/self/status").read_text()
    return {k: int(v) * 1024 for k, v in re.findall(r"^(VmRSS|VmHWM):\s+(\d+) kB", text, re.M)}


def rss_child(name: str, case: Case) -> dict:
    """Runs in a fresh process: peak RSS growth of one call, the result kept alive meanwhile."""
    fn = FACTORIES[name](case)
    small = FACTORIES[name](dataclasses.replace(case, w=64, h=64, radius=8))
    small()  # code pages and lazy set-up, without touching the large size
    del small
    gc.collect()
    gc.disable()
    if os.path.exists("/proc/self/clear_refs"):
        base = _proc_status()["VmRSS"]
        Path("/proc/self/clear_refs").write_text("5")  # resets VmHWM to the current RSS
        result = fn()
        peak = _proc_status()["VmHWM"]
        method = "VmHWM"
    else:  # ru_maxrss is in KiB on Linux; coarse, as it includes the start-up peak
        import resource

        base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        result = fn()
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        method = "ru_maxrss"
    del result
    return {"growth": peak - base, "method": method}


def measure_rss(name: str, case: Case) -> dict | None:
    args = [sys.executable, __file__, "--rss-child", name, case.kind, str(case.w), str(case.h),
            str(case.radius), str(case.width)]
    proc = subprocess.run(args, capture_output=True, text=True, timeout=600)
    if proc.returncode != 0:
        return {"error": (proc.stderr.strip().splitlines() or ["failed"])[-1]}
    return json.loads(proc.stdout.strip().splitlines()[-1])


def memory_budget(case: Case) -> int:
    """What a call may add beyond its surface: 64 KiB plus a few (here 16) bytes per column."""
    return 64 * 1024 + 16 * case.w


def measure_memory(cases, names, rss_sizes, log) -> list[dict]:
    rows = []
    for case in cases:
        for name in names:
            fn, reason = make_subject(name, case)
            if fn is None:
                continue
            row = {"case": case, "subject": name, "python": python_peak(fn), "rss": None}
            if (case.w, case.h) in rss_sizes:
                row["rss"] = measure_rss(name, case)
            rows.append(row)
            del fn
            gc.collect()
    log(f"  memory: {len(rows)} measurements")
    return rows


# --- report ---------------------------------------------------------------------------------


def fmt_time(us: float) -> str:
    return f"{us:,.1f}" if us < 1000 else f"{us:,.0f}"


def fmt_ratio(x: float | None) -> str:
    return "-" if x is None else f"{x:.2f}" if x < 100 else f"{x:,.0f}"


def fmt_net(row) -> str:
    if row["net_ns_px"] is None or row["subject"] == FLOOR:
        return "-"
    return f"{row['net_ns_px']:.3f}"


def fmt_bytes(n: int | None) -> str:
    if n is None:
        return "-"
    sign = "-" if n < 0 else ""
    n = abs(n)
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale:
            return f"{sign}{n / scale:,.1f} {unit}"
    return f"{sign}{n} B"


def timing_rows(results) -> list[dict]:
    rows = []
    for res in results:
        case, rounds = res["case"], res["rounds"]
        for name in SUBJECTS:
            if name not in rounds:
                continue
            us = statistics.median(rounds[name]) * 1e6
            rows.append({
                "case": case, "subject": name, "us": us,
                "ns_px": us * 1000 / case.pixels,
                "spread": spread(rounds[name]),
                "calls": res["counts"][name] * len(rounds[name]),
                "x_limit": median_ratio(rounds[name], rounds[LIMIT]) if LIMIT in rounds else None,
                "x_floor": median_ratio(rounds[name], rounds[FLOOR]) if FLOOR in rounds else None,
                "x_module": median_ratio(rounds[name], rounds[MODULE]) if MODULE in rounds else None,
                # The subject's own work: what it costs beyond the floor, per pixel.
                "net_ns_px": statistics.median(
                    (x - y) * 1e9 / case.pixels for x, y in zip(rounds[name], rounds[FLOOR])
                ) if FLOOR in rounds else None,
            })
    return rows


def evaluate_targets(rows, memory) -> list[tuple[str, str, str, str, str]]:
    """(target, case, measured, bound, PASS/MISS) for the reader; nothing here fails the run."""
    out = []
    by = {(r["case"], r["subject"]): r for r in rows}
    cases = list(dict.fromkeys(r["case"] for r in rows))

    def check(target, case, value, bound, ok, unit="x"):
        out.append((target, case.label() if isinstance(case, Case) else case,
                    f"{value:.2f}{unit}" if unit == "x" else value, bound, "PASS" if ok else "MISS"))

    for case in cases:
        mod = by.get((case, MODULE))
        if mod is None:
            continue
        large = case.pixels >= 640 * 480
        if large and mod["x_limit"] is not None:
            bound = 1.25 if case.kind == "filled" else 1.5
            check("module vs bandwidth limit", case, mod["x_limit"], f"<= {bound}x",
                  mod["x_limit"] <= bound)
        if (case.w, case.h) in ((24, 24), (200, 48)) and mod["x_floor"] is not None:
            check("module vs floor (small)", case, mod["x_floor"], "<= 1.5x", mod["x_floor"] <= 1.5)
        draw = by.get((case, "draw.rect"))
        if draw is not None and case.pixels >= 200 * 48:
            check("draw.rect / module", case, draw["x_module"], "> 1x", draw["x_module"] > 1)
        sk = by.get((case, "skia"))
        if sk is not None:
            check("skia / module", case, sk["x_module"], "> 1x", sk["x_module"] > 1)
        ref = by.get((case, "numpy"))
        if ref is not None and (case.w, case.h) == (640, 480):
            check("numpy / module", case, ref["x_module"], ">= 30x", ref["x_module"] >= 30)

    for series in dict.fromkeys(c.series for c in cases):
        per_px = [(c, by[(c, MODULE)]["ns_px"]) for c in cases
                  if c.series == series and c.pixels >= 640 * 480 and (c, MODULE) in by]
        if len(per_px) >= 2:
            values = [v for _, v in per_px]
            flat = max(values) / min(values)
            span = f"{series} {per_px[0][0].size}..{per_px[-1][0].size}"
            check("ns/px flat (max/min)", span, flat, "<= 1.5x", flat <= 1.5)
            net = [by[(c, MODULE)]["net_ns_px"] for c, _ in per_px]
            if all(v is not None and v > 0 for v in net):
                flat = max(net) / min(net)
                check("ns/px beyond floor flat (for reference)", span, flat, "<= 1.5x", flat <= 1.5)

    for row in memory:
        if row["subject"] != MODULE:
            continue
        case = row["case"]
        budget = memory_budget(case)
        extra = row["python"]
        rss = row["rss"]
        if rss and "growth" in rss:
            extra = max(extra, rss["growth"] - case.pixels * 4)
        measured = fmt_bytes(extra) + ("" if rss and "growth" in rss else " (tracemalloc)")
        check("extra memory per call", case, measured, f"<= {fmt_bytes(budget)}", extra <= budget,
              unit="")
    return out


def environment() -> list[str]:
    import importlib.metadata as md

    def version(dist):
        try:
            return md.version(dist)
        except md.PackageNotFoundError:
            return "absent"

    cpu = platform.processor() or platform.machine()
    try:
        names = re.findall(r"^model name\s*:\s*(.*)$", Path("/proc/cpuinfo").read_text(), re.M)
        if names:
            cpu = names[0]
    except OSError:
        pass
    pg = "pygame-ce " + version("pygame-ce") if version("pygame-ce") != "absent" else (
        "pygame " + version("pygame"))
    return [
        f"Python {platform.python_version()}, {pg} (SDL {'.'.join(map(str, pygame.get_sdl_version()))}), "
        f"NumPy {np.__version__}, skia-python {version('skia-python')}",
        f"{cpu}, {os.cpu_count()} logical CPUs, {platform.system()} {platform.release()}, "
        "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg()),
    ]


def render(results, rows, targets, memory, args, elapsed) -> str:
    lines = ["# fast_shapes benchmark", ""]
    lines += [f"Command: `{args.command}`  ", f"Date: {datetime.datetime.now():%Y-%m-%d %H:%M}, "
              f"run time {elapsed:.0f} s  "]
    lines += [e + "  " for e in environment()]
    lines += ["", f"{args.repeats} interleaved rounds per case, each a batch of about "
              f"{args.batch * 1000:.0f} ms per subject (at least one call); medians over the rounds. "
              "Ratios are medians of the per-round ratios. `spread` is the interquartile range over "
              "the median. Colour "
              f"{COLOR}.", ""]
    lines += [
        "Subjects: `fast_shapes` the module; `floor` = `pygame.Surface((w, h), SRCALPHA)` plus "
        "`pixels3d` and `pixels_alpha`, released; `limit` = the floor plus one memset of the new "
        "surface's w*h*4 bytes (`ndarray.fill` over `Surface.get_view('0')`); `draw.rect` = `pygame.draw.rect` with "
        "`border_radius` (not anti-aliased) on a new SRCALPHA surface; `numpy` = the vectorised "
        "reference of `tests/shape_reference.py` written into a new surface; `skia` = "
        "skia-python's anti-aliased round rect on a new raster surface.", ""]
    skipped = {}
    for res in results:
        for name, reason in res["skipped"].items():
            skipped.setdefault(name, reason)
    if skipped:
        lines += ["Skipped: " + "; ".join(f"`{n}` ({r})" for n, r in skipped.items()), ""]
    for note in args.notes:
        lines += [note, ""]

    lines += ["## Time per call", "",
              "| case | subject | µs/call | spread | ns/px | ns/px beyond floor | × limit | × floor | "
              "× module |",
              "|---|---|---:|---:|---:|---:|---:|---:|---:|"]
    last = None
    for r in rows:
        label = r["case"].label() if r["case"] != last else ""
        last = r["case"]
        lines.append(f"| {label} | {r['subject']} | {fmt_time(r['us'])} | {r['spread'] * 100:.0f}% | "
                     f"{r['ns_px']:.3f} | {fmt_net(r)} | {fmt_ratio(r['x_limit'])} | {fmt_ratio(r['x_floor'])} | "
                     f"{fmt_ratio(r['x_module'])} |")

    lines += ["", "## Targets (reported, not enforced)", "",
              "| target | case | measured | bound | result |", "|---|---|---:|---|---|"]
    lines += [f"| {t} | {c} | {m} | {b} | {ok} |" for t, c, m, b, ok in targets]
    if not targets:
        lines.append("| (no module measurements) | | | | |")

    lines += ["", "## Memory a call adds beyond its surface", "",
              "`tracemalloc`: peak interpreter memory during one call. `RSS`: peak resident-set "
              "growth of one call in a fresh process (VmHWM reset before the call), and that growth "
              "minus w*h*4 bytes. Budget for the module: 64 KiB + 16 B per column.", "",
              "| case | subject | tracemalloc | RSS growth | RSS − w·h·4 |", "|---|---|---:|---:|---:|"]
    for row in memory:
        case, rss = row["case"], row["rss"]
        if rss and "growth" in rss:
            growth, extra = fmt_bytes(rss["growth"]), fmt_bytes(rss["growth"] - case.pixels * 4)
        elif rss:
            growth, extra = f"error: {rss['error']}", "-"
        else:
            growth = extra = "-"
        lines.append(f"| {case.label()} | {row['subject']} | {fmt_bytes(row['python'])} | {growth} | "
                     f"{extra} |")
    return "\n".join(lines) + "\n"


def plot(rows, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    series = list(dict.fromkeys(r["case"].series for r in rows))
    fig, axes = plt.subplots(1, len(series), figsize=(5.2 * len(series), 4.4), squeeze=False)
    styles = {MODULE: dict(color="C3", lw=2.4, marker="o"), FLOOR: dict(color="0.45", ls=":", marker="."),
              LIMIT: dict(color="k", ls="--", marker="."), "draw.rect": dict(color="C0", marker="s"),
              "numpy": dict(color="C2", marker="^"), "skia": dict(color="C1", marker="D")}
    for ax, name in zip(axes[0], series):
        sub = [r for r in rows if r["case"].series == name]
        for subject in SUBJECTS:
            pts = sorted((r["case"].pixels, r["ns_px"]) for r in sub if r["subject"] == subject)
            if pts:
                ax.plot(*zip(*pts), label=subject, ms=4, **styles[subject])
        cases = sorted({r["case"] for r in sub}, key=lambda c: c.pixels)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xticks([c.pixels for c in cases], [c.size for c in cases], rotation=30, fontsize=8)
        ax.minorticks_off()
        ax.set_title(name)
        ax.set_xlabel("surface size")
        ax.set_ylabel("ns per pixel")
        ax.grid(True, which="major", alpha=0.3)
    axes[0][0].legend(fontsize=8)
    fig.suptitle("fast_shapes: time per pixel (median), lower is better")
    fig.tight_layout()
    tmp = path.with_name(path.name + ".tmp")
    fig.savefig(tmp, dpi=110, format="png")
    plt.close(fig)
    tmp.replace(path)


def write_atomic(path: Path, text: str) -> None:
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_text(text)
    tmp.replace(path)


def floor_notes(rows) -> list[str]:
    """Facts of the floor that bound what the module can show, read off this run's numbers."""
    notes = []
    floors = sorted((r["case"].pixels, r["ns_px"], r["case"].size) for r in rows
                    if r["subject"] == FLOOR and r["case"].kind == "filled")
    mid = [f for f in floors if f[0] >= 640 * 480]
    if len(mid) >= 2 and mid[-1][1] > 1.5 * mid[0][1]:
        notes.append(
            f"The floor itself is not flat per pixel: {mid[0][1]:.2f} ns/px at {mid[0][2]}, "
            f"{mid[-1][1]:.2f} at {mid[-1][2]}. Each new surface's memory is fresh pages that are "
            "faulted in and zeroed on every call, and at the largest sizes that dominates; the "
            "`ns/px beyond floor` column and its flatness row show the module's own work.")
    below = [r for r in rows if r["subject"] == "skia" and r["case"].kind == "outline"
             and r["x_floor"] is not None and r["x_floor"] < 0.8]
    if below:
        notes.append(
            "skia-python beats the floor at " + ", ".join(r["case"].label() for r in below) +
            ": its raster surface leaves the pages that a thin stroke never touches unmapped (see "
            "its RSS growth below), while a pygame surface is zeroed whole, so no pygame-based "
            "subject can be faster there.")
    return notes


def reference_agreement() -> str | None:
    """Whether the NumPy subject draws the module's bytes, so its timing compares like with like."""
    try:
        fs = _import(MODULE, _load_module)
        ref = _import("numpy reference", _load_reference)
    except Unavailable:
        return None
    diffs = []
    for case in (Case("filled", 200, 48, 12), Case("outline", 200, 48, 12, 2.0)):
        ours = subject_module(case)()
        theirs = subject_numpy(case)()
        a = pygame.surfarray.array_alpha(ours).astype(np.int16)
        b = pygame.surfarray.array_alpha(theirs).astype(np.int16)
        diffs.append(f"{case.series} max |Δalpha| {int(np.abs(a - b).max())}")
    return "NumPy reference against the module at 200x48: " + ", ".join(diffs) + "."


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true",
                        help="smoke run: 3 rounds of short batches, up to 1920x1080")
    parser.add_argument("--repeats", type=int, help="rounds per case (default 9, quick 3)")
    parser.add_argument("--batch", type=float, help="seconds per batch (default 0.05, quick 0.005)")
    parser.add_argument("--subjects", nargs="+", choices=SUBJECTS, default=SUBJECTS)
    parser.add_argument("--out", type=Path,
                        help=f"directory for the Markdown, plot and JSON (default {RESULTS.relative_to(ROOT)}"
                             " for a full run, none for --quick)")
    parser.add_argument("--no-memory", action="store_true", help="skip the memory measurements")
    parser.add_argument("--rss-child", nargs=6, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    if args.rss_child:
        name, kind, w, h, radius, width = args.rss_child
        case = Case(kind, int(w), int(h), int(radius), None if width == "None" else float(width))
        print(json.dumps(rss_child(name, case)))
        return 0

    args.repeats = args.repeats or (3 if args.quick else 9)
    args.batch = args.batch or (0.005 if args.quick else 0.05)
    if args.out is None and not args.quick:
        args.out = RESULTS
    args.command = "python benchmarks/bench_shapes.py" + "".join(
        " " + a for a in (argv if argv is not None else sys.argv[1:]))
    sizes = SIZES[:-1] if args.quick else SIZES
    names = [s for s in SUBJECTS if s in args.subjects]

    def log(msg):
        print(msg, file=sys.stderr, flush=True)

    started = time.perf_counter()
    log(f"timing {len(all_cases(sizes))} cases x {len(names)} subjects, {args.repeats} rounds")
    results = [measure_case(c, names, args.repeats, args.batch, log) for c in all_cases(sizes)]
    rows = timing_rows(results)

    memory = []
    if not args.no_memory:
        mem_cases = [c for c in all_cases(sizes) if c.width in (None, 2.0)]
        rss_sizes = {sizes[-1][:2]}
        memory = measure_memory(mem_cases, [n for n in names if n != LIMIT], rss_sizes, log)

    targets = evaluate_targets(rows, memory)
    agreement = reference_agreement()
    args.notes = ([agreement] if agreement else []) + floor_notes(rows)
    report = render(results, rows, targets, memory, args, time.perf_counter() - started)
    print(report)

    if args.out:
        args.out.mkdir(parents=True, exist_ok=True)
        write_atomic(args.out / "bench_shapes.md", report)
        write_atomic(args.out / "bench_shapes.json", json.dumps({
            "command": args.command,
            "environment": environment(),
            "repeats": args.repeats,
            "batch_seconds": args.batch,
            "timings": [{**{k: v for k, v in r.items() if k != "case"}, **dataclasses.asdict(r["case"])}
                        for r in rows],
            "targets": [dict(zip(("target", "case", "measured", "bound", "result"), t)) for t in targets],
            "memory": [{"subject": m["subject"], **dataclasses.asdict(m["case"]),
                        "tracemalloc": m["python"], "rss": m["rss"]} for m in memory],
        }, indent=1) + "\n")
        try:
            plot(rows, args.out / "bench_shapes.png")
        except ImportError as exc:
            log(f"no plot: {exc}")
        log(f"wrote {args.out}/bench_shapes.md, .json, .png")
    return 0


if __name__ == "__main__":
    sys.exit(main())
