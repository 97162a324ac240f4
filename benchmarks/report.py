"""The benchmark's report: the timing table, the targets, the memory table, the plot."""

from __future__ import annotations

import datetime
import os
import platform
import re
import statistics
from pathlib import Path

import numpy as np
import pygame

from harness import median_ratio, memory_budget, spread
from subjects import (
    COLOR,
    FLOOR,
    LIMIT,
    MODULE,
    SIZES,
    SUBJECTS,
    Case,
    Unavailable,
    _import,
    _load_module,
    _load_reference,
    subject_module,
    subject_numpy,
)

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


def limit_bound(case: Case) -> float:
    """How far above the bandwidth limit a large case may be, at any radius."""
    if case.pixels >= 4096 * 4096:
        return 1.05
    return 1.15 if case.kind == "filled" else 1.25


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
            bound = limit_bound(case)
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
                  if c.series == series and c.pixels >= 640 * 480 and (c, MODULE) in by
                  and in_size_table(c)]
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


def in_size_table(case: Case) -> bool:
    """A case of the size table, not of the radius sweep (the plot draws one per size)."""
    return (case.w, case.h, case.radius) in SIZES


def plot(rows, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [r for r in rows if in_size_table(r["case"])]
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


