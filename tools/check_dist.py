"""Checks what `make dist` built: python tools/check_dist.py DIST_DIR.

The sdist must hold every tracked file that building and testing read (sources, build files,
tests, the benchmark's code, the licence) and no benchmark results; the wheel must hold the
extension modules built for its Python (`draw` for every version, fast_shapes and _public for
CPython 3.13 alone), the stubs, the `py.typed` marker and the licence; the metadata's classifiers
must all be known to the index. Prints what is wrong and exits 1, or prints a summary.
"""

from __future__ import annotations

import email.parser
import subprocess
import sys
import tarfile
import zipfile
from pathlib import Path

import trove_classifiers

PACKAGE = "vestra_ui/fast/shapes"
NEEDED_TOP = ["LICENSE", "README.md", "pyproject.toml", "meson.build", "Makefile"]
NEEDED_IN_WHEEL = [
    f"{PACKAGE}/__init__.py",
    f"{PACKAGE}/__init__.pyi",
    f"{PACKAGE}/_version_gate.py",
    f"{PACKAGE}/_public.pyi",
    f"{PACKAGE}/draw.pyi",
    f"{PACKAGE}/fast_shapes.pyi",
    f"{PACKAGE}/py.typed",
]
EXTENSIONS = ["draw"]
EXTENSIONS_OF_CPYTHON_313 = ["fast_shapes", "_public"]


def tracked(*folders: str) -> list[str]:
    out = subprocess.run(["git", "ls-files", *folders], capture_output=True, text=True, check=True)
    return out.stdout.split()


def check_sdist(path: Path) -> list[str]:
    with tarfile.open(path) as sdist:
        names = sdist.getnames()
        root = names[0].split("/")[0]
        inside = {n.removeprefix(root + "/") for n in names}
        info = sdist.extractfile(f"{root}/PKG-INFO")
        assert info is not None
        metadata = email.parser.BytesParser().parse(info)
    problems = [f"sdist lacks {n}" for n in NEEDED_TOP if n not in inside]
    needed = [n for n in tracked("src", "tests", "benchmarks", "mk", "tools") if not n.startswith("benchmarks/results/")]
    problems += [f"sdist lacks {n}" for n in needed if n not in inside]
    problems += [f"sdist holds benchmark results: {n}" for n in sorted(inside) if n.startswith("benchmarks/results/")]
    unknown = [c for c in metadata.get_all("Classifier", []) if c not in trove_classifiers.classifiers]
    problems += [f"classifier not known to the index: {c}" for c in unknown]
    if metadata.get("License-Expression") != "MIT":
        problems.append(f"licence expression is {metadata.get('License-Expression')!r}, not 'MIT'")
    return problems


def check_wheel(path: Path) -> list[str]:
    with zipfile.ZipFile(path) as wheel:
        names = wheel.namelist()
    problems = [f"wheel lacks {n}" for n in NEEDED_IN_WHEEL if n not in names]
    python_tag = path.name.split("-")[2]  # name-version-python-abi-platform.whl
    for module in EXTENSIONS + (EXTENSIONS_OF_CPYTHON_313 if python_tag == "cp313" else []):
        if not any(n.startswith(f"{PACKAGE}/{module}.") and n.endswith(".so") for n in names):
            problems.append(f"wheel lacks the extension {module}")
    if not any(n.endswith(".dist-info/licenses/LICENSE") for n in names):
        problems.append("wheel lacks the licence file")
    return problems


def main(dist: Path) -> int:
    sdists, wheels = sorted(dist.glob("*.tar.gz")), sorted(dist.glob("*.whl"))
    if len(sdists) != 1 or len(wheels) != 1:
        print(f"expected one sdist and one wheel in {dist}, found {len(sdists)} and {len(wheels)}")
        return 1
    problems = check_sdist(sdists[0]) + check_wheel(wheels[0])
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{sdists[0].name} and {wheels[0].name}: contents and metadata as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
