"""The draw pipeline's own check, `tests/kernels/draw_pipeline_check.cpp` (in the kernels' check
program), built from the kernel sources: the div-255 rounding over all 65,026 values (and the
multiply-high forms of the vector blends over their whole domains), and every vector set byte
for byte against the scalar one over a seeded random stream of shapes, formats, clip rectangles,
pixel contents and odd addresses, with guard bytes around each surface."""

from __future__ import annotations

import subprocess

from kernel_build import build, compiler_env

from kernels_program import CHECKS, FLAGS, NAME


def test_vector_paths_equal_the_reference_kernel():
    program = build(CHECKS, NAME, FLAGS)
    result = subprocess.run([str(program), "draw", "6000"], capture_output=True, text=True, timeout=300,
                            env=compiler_env())
    assert result.returncode == 0, result.stdout + result.stderr
    assert "div255: all 65026 values" in result.stdout
    assert "translucent source-over:" in result.stdout
    assert "all checks passed" in result.stdout
