"""Timing in interleaved rounds, and the memory one call adds."""

from __future__ import annotations

import dataclasses
import gc
import json
import os
import re
import statistics
import subprocess
import sys
import time
import tracemalloc
from pathlib import Path

from subjects import FACTORIES, Case, make_subject

def threads_rate(threads: int, seconds: float, work_of) -> float:
    """Calls per second of `threads` threads together, thread k running work_of(k)() in a loop
    for about `seconds`."""
    import threading

    counts = [0] * threads
    stop = threading.Event()

    def loop(k):
        work = work_of(k)
        while not stop.is_set():
            work()
            counts[k] += 1

    pool = [threading.Thread(target=loop, args=(k,)) for k in range(threads)]
    start = time.perf_counter()
    for t in pool:
        t.start()
    time.sleep(seconds)
    stop.set()
    for t in pool:
        t.join()
    return sum(counts) / (time.perf_counter() - start)


def time_batch(fn, n: int) -> float:
    """Seconds per call over a batch of n calls; each result is dropped before the next call."""
    clock = time.perf_counter_ns
    start = clock()
    for _ in range(n):
        fn()
    return (clock() - start) / n * 1e-9


def time_rounds(subjects: dict, repeats: int, batch_seconds: float):
    """Interleaved rounds over named callables: (seconds per call of each round, calls per batch).

    Each subject's batch is calibrated to about batch_seconds (at least one call); each round
    times one batch of every subject, in an order that rotates from round to round, with the
    garbage collector off.
    """
    counts = {}
    for name, fn in subjects.items():
        once = min(time_batch(fn, 1) for _ in range(2))
        counts[name] = max(1, min(100_000, int(batch_seconds / max(once, 1e-9))))
    rounds: dict[str, list[float]] = {name: [] for name in subjects}
    order = list(subjects)
    if not order:
        return rounds, counts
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
    return rounds, counts


def measure_case(case: Case, names, repeats: int, batch_seconds: float, log) -> dict:
    subjects, skipped = {}, {}
    for name in names:
        fn, reason = make_subject(name, case)
        if fn is None:
            skipped[name] = reason
        else:
            subjects[name] = fn
    rounds, counts = time_rounds(subjects, repeats, batch_seconds)
    if subjects:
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
    args = [sys.executable, str(Path(__file__).with_name("bench_shapes.py")), "--rss-child", name, case.kind, str(case.w), str(case.h),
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
