#!/usr/bin/env python3
"""Builds and runs the kernel-only benchmark `benchmarks/kernels/bench_kernels.cpp` (no Python in
the timed code): each kernel against a memset of the same bytes into the same buffer, and the
fast kernels against the scalar reference. It is built from the kernel sources with the module's
floating-point flags at -O3, the module's optimisation level, and run pinned to one core where
`taskset` is present.

    python benchmarks/bench_kernels.py [--quick] [--out DIR]
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))

from kernel_build import build, compiler_env  # noqa: E402

RESULTS = ROOT / "benchmarks" / "results"
DRIVER = ROOT / "benchmarks" / "kernels" / "bench_kernels.cpp"


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="fewer rounds, up to 1920x1080")
    parser.add_argument("--out", type=Path, help=f"directory for bench_kernels.md (default "
                        f"{RESULTS.relative_to(ROOT)} for a full run, none for --quick)")
    args = parser.parse_args(argv)
    out = args.out if args.out or args.quick else RESULTS
    program = build(DRIVER, "bench_kernels", ["-O3"])
    command = [str(program)] + (["--quick"] if args.quick else [])
    if shutil.which("taskset") and hasattr(os, "sched_getaffinity"):
        command = ["taskset", "-c", str(max(os.sched_getaffinity(0)))] + command
    print("running", " ".join(command), file=sys.stderr, flush=True)
    table = subprocess.run(command, check=True, capture_output=True, text=True,
                           env=compiler_env()).stdout
    report = (f"# Kernels alone\n\nCommand: `python benchmarks/bench_kernels.py"
              f"{' --quick' if args.quick else ''}`; medians over interleaved rounds, one core.\n"
              "`memset` writes the same w*h*4 bytes into the same buffer; `reference` is the "
              "scalar kernel that defines the bytes. Outline stroke width 2.\n\n" + table)
    print(report)
    if out:
        out.mkdir(parents=True, exist_ok=True)
        (out / "bench_kernels.md").write_text(report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
