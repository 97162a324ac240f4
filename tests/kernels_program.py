"""The kernels' check program (`tests/kernels/kernels_check.cpp`): one program for both kernel
families, built once from the kernel sources with the test build's path choice."""

from pathlib import Path

FOLDER = Path(__file__).resolve().parent / "kernels"
CHECKS = [FOLDER / "kernels_check.cpp", FOLDER / "shape_kernels_check.cpp", FOLDER / "draw_pipeline_check.cpp"]
NAME = "kernels_check"
FLAGS = ["-O2", "-DVESTRA_KERNEL_TEST_PATHS"]
