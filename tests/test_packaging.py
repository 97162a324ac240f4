"""The distribution check that `make dist` runs (tools/check_dist.py) finds the faults it is for:
a missing licence or source file, benchmark results in the sdist, an unknown classifier, a wheel
without an extension (those of its Python version), stub or licence."""

import io
import shutil
import subprocess
import sys
import tarfile
import zipfile
from pathlib import Path

import pytest

ROOT = Path(__file__).parent.parent
sys.path.insert(0, str(ROOT / "tools"))
pytest.importorskip("trove_classifiers")  # from the `dist` extra
if shutil.which("git") is None or not (ROOT / ".git").exists():
    pytest.skip("the check compares against git's tracked files", allow_module_level=True)
import check_dist  # noqa: E402

PACKAGE = "vestra_ui/fast/shapes"
GOOD_METADATA = (
    "Metadata-Version: 2.4\nName: vestra_ui\nVersion: 0.1.0\nLicense-Expression: MIT\n"
    "Classifier: Typing :: Typed\nClassifier: Programming Language :: C++\n"
)


def sources():
    """The tracked files a good sdist holds: all but the benchmark results."""
    names = subprocess.run(["git", "ls-files", "src", "tests", "benchmarks", "mk", "tools"], cwd=ROOT,
                           capture_output=True, text=True, check=True).stdout.split()
    return [n for n in names if not n.startswith("benchmarks/results/")]


def write_sdist(path, names, metadata=GOOD_METADATA):
    with tarfile.open(path, "w:gz") as sdist:
        for name, text in [*((n, "") for n in names), ("PKG-INFO", metadata)]:
            data = text.encode()
            info = tarfile.TarInfo(f"vestra_ui-0.1.0/{name}")
            info.size = len(data)
            sdist.addfile(info, io.BytesIO(data))


def write_wheel(path, names):
    with zipfile.ZipFile(path, "w") as wheel:
        for name in names:
            wheel.writestr(name, "")


GOOD_WHEEL = [*check_dist.NEEDED_IN_WHEEL, f"{PACKAGE}/fast_shapes.cpython-313-x86_64-linux-gnu.so",
              f"{PACKAGE}/_public.cpython-313-x86_64-linux-gnu.so", f"{PACKAGE}/draw.cpython-313-x86_64-linux-gnu.so",
              "vestra_ui-0.1.0.dist-info/licenses/LICENSE"]
# A wheel for CPython 3.10 holds `draw` alone.
GOOD_WHEEL_310 = [n.replace("cpython-313", "cpython-310") for n in GOOD_WHEEL
                  if not n.endswith(".so") or "/draw." in n]
# (what is changed, the problem it must report)
FAULTS = [
    ({"drop": "LICENSE"}, "sdist lacks LICENSE"),
    ({"drop": "src/vestra_ui/fast/shapes/fast_shapes.cpp"}, "sdist lacks src/vestra_ui/fast/shapes/fast_shapes.cpp"),
    ({"add": "benchmarks/results/bench_shapes.json"}, "sdist holds benchmark results: benchmarks/results/bench_shapes.json"),
    ({"metadata": GOOD_METADATA + "Classifier: Framework :: Pygame Deluxe\n"},
     "classifier not known to the index: Framework :: Pygame Deluxe"),
    ({"metadata": GOOD_METADATA.replace("License-Expression: MIT\n", "")}, "licence expression is None, not 'MIT'"),
    ({"wheel_drop": f"{PACKAGE}/_public.cpython-313-x86_64-linux-gnu.so"}, "wheel lacks the extension _public"),
    ({"wheel_drop": f"{PACKAGE}/draw.cpython-313-x86_64-linux-gnu.so"}, "wheel lacks the extension draw"),
    ({"python": "cp310", "wheel_drop": f"{PACKAGE}/draw.cpython-310-x86_64-linux-gnu.so"},
     "wheel lacks the extension draw"),
    ({"wheel_drop": f"{PACKAGE}/__init__.pyi"}, f"wheel lacks {PACKAGE}/__init__.pyi"),
    ({"wheel_drop": "vestra_ui-0.1.0.dist-info/licenses/LICENSE"}, "wheel lacks the licence file"),
]


@pytest.mark.parametrize("change, problem", [({}, None), ({"python": "cp310"}, None), *FAULTS])
def test_the_distribution_check_reports_each_fault(tmp_path, monkeypatch, capsys, change, problem):
    monkeypatch.chdir(ROOT)  # the check compares against the tracked files
    names = [n for n in check_dist.NEEDED_TOP + sources() if n != change.get("drop")]
    names += [change["add"]] if "add" in change else []
    write_sdist(tmp_path / "vestra_ui-0.1.0.tar.gz", names, change.get("metadata", GOOD_METADATA))
    python = change.get("python", "cp313")
    good_wheel = GOOD_WHEEL if python == "cp313" else GOOD_WHEEL_310
    write_wheel(tmp_path / f"vestra_ui-0.1.0-{python}-{python}-linux_x86_64.whl",
                [n for n in good_wheel if n != change.get("wheel_drop")])
    status = check_dist.main(tmp_path)
    out = capsys.readouterr().out.splitlines()
    if problem is None:
        assert status == 0 and out[-1].endswith("contents and metadata as expected"), out
    else:
        assert status == 1 and out == [problem]
