"""Every kernel path against the scalar reference kernels, on any processor.

The module picks its vector set from the processor, so on an AVX2 machine its SSE2 spans run
only for row tails and its scalar spans never; the reference kernel that runs after a refused
scratch allocation never runs at all, nor does the walk over a ramp whose window's estimate
missed, and on a processor without fast string stores the row writers' string stores never run.
A test build of the kernel sources lets the C++ driver
`tests/kernels/shape_kernels_check.cpp` (in the kernels' check program) pick each path itself and compare every byte it writes
with the reference kernels' (see the driver for its shapes and layouts). The runs start
together and are collected one per test.
"""

from __future__ import annotations

import subprocess

import pytest

from kernel_build import build, compiler_env
from process_table import started

from kernels_program import CHECKS, FLAGS, NAME
PATHS = ["scalar", "sse2", "avx2", "avx512", "refused", "walked", "strings"]
UNAVAILABLE = 77


@pytest.fixture(scope="module")
def runs():
    program = build(CHECKS, NAME, FLAGS)
    with started({path: [str(program), "shapes", path] for path in PATHS},
                 stderr=subprocess.STDOUT, env=compiler_env()) as processes:
        yield processes


@pytest.mark.parametrize("path", PATHS)
def test_kernel_path_matches_the_reference(runs, path):
    output, _ = runs[path].communicate(timeout=600)
    if runs[path].returncode == UNAVAILABLE:
        pytest.skip(output.strip())
    assert runs[path].returncode == 0, output
    assert "equal to the reference" in output
