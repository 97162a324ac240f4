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

Beside the cases above, a radius sweep (r = 4, a quarter and a half of the least extent) times
the module against the floor and the limit at 640x480, 1920x1080 and 4096x4096.
"""

from __future__ import annotations

import argparse
import dataclasses
import json
import sys
import time
from pathlib import Path

from harness import measure_case, measure_memory, rss_child
from report import (
    environment,
    evaluate_targets,
    floor_notes,
    plot,
    reference_agreement,
    render,
    timing_rows,
    write_atomic,
)
from subjects import (
    LIMIT,
    RESULTS,
    ROOT,
    SIZES,
    SUBJECTS,
    SWEEP_SIZES,
    SWEEP_SUBJECTS,
    Case,
    all_cases,
    sweep_cases,
)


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
    cases = all_cases(sizes)
    sweep = [c for c in sweep_cases(SWEEP_SIZES[:-1] if args.quick else SWEEP_SIZES) if c not in cases]
    sweep_names = [n for n in names if n in SWEEP_SUBJECTS]
    log(f"timing {len(cases)} cases x {len(names)} subjects and a radius sweep of {len(sweep)} "
        f"cases x {len(sweep_names)}, {args.repeats} rounds")
    results = [measure_case(c, names, args.repeats, args.batch, log) for c in cases]
    results += [measure_case(c, sweep_names, args.repeats, args.batch, log) for c in sweep]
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
