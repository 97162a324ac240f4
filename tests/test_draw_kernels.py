"""The draw kernels' own check, built by the project beside the module: the div-255 rounding over
all 65,026 values, and the SSE2 and AVX2 paths byte for byte against the scalar reference kernel
over a seeded random stream of shapes, formats, clip rectangles and pixel contents."""
import pathlib
import subprocess
import sys

import pytest

from vestra_ui.fast.shapes import draw

ROOT = pathlib.Path(__file__).resolve().parent.parent
CHECK = pathlib.Path("src/vestra_ui/fast/shapes/kernels/draw_kernel_check")


def check_program():
    """The check built with the module under test: beside it in an editable build, else in the
    build folder the Makefile gives this environment (build/<environment name>)."""
    module = pathlib.Path(draw.__file__).resolve()
    for parent in module.parents:
        if (parent / CHECK).exists():
            return parent / CHECK
    built = ROOT / "build" / pathlib.Path(sys.prefix).name / CHECK
    return built if built.exists() else None


def test_vector_paths_equal_the_reference_kernel():
    program = check_program()
    if program is None:
        pytest.skip("draw_kernel_check is not built for this environment")
    result = subprocess.run([str(program), "6000"], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "div255: all 65026 values" in result.stdout
    assert "all checks passed" in result.stdout
