"""Rules of the C++ sources that reading them can check.

- The kernels run with the interpreter lock released, so nothing under `kernels/` may include a
  Python header (directly: an indirect include would have to come from a non-kernel header, which
  the first rule also refuses to include).
- A function that lets the lock go takes it back itself: every `PyEval_SaveThread` has its
  `PyEval_RestoreThread` in the same function body, so no return path can leave it released.
"""

from __future__ import annotations

import re
from pathlib import Path

import pytest

SOURCES = Path(__file__).resolve().parent.parent / "src" / "vestra_ui"
KERNELS = SOURCES / "fast" / "shapes" / "kernels"
CPP = sorted(p for p in SOURCES.rglob("*") if p.suffix in (".cpp", ".hpp", ".h"))

PYTHON_HEADERS = re.compile(r'^\s*#\s*include\s*[<"](Python\.h|numpy/[^>"]*|py[a-z_]*\.h)[>"]', re.M)
LOCAL_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def code_only(text: str) -> str:
    """The source with comments, string and character literals blanked (lengths kept)."""
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))  # noqa: E731
    pattern = r'//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\''
    return re.sub(pattern, blank, text, flags=re.S)


def function_bodies(code: str):
    """(name, body) of every function body: a brace block whose header ends in a parameter list."""
    stack = []
    header_start = 0
    for i, c in enumerate(code):
        if c == "{":
            header = code[header_start:i].strip()
            # A header such as "int f(int x) const" or "[&](auto v) -> bool" opens a function;
            # namespaces, classes, initialiser lists and control statements do not.
            is_function = bool(re.search(
                r"\)\s*(const|noexcept|override|final|mutable|->\s*[\w:<>*& ]+|\s)*$", header)) and not \
                re.match(r"(if|for|while|switch|catch|else\s+if)\b", header.split("\n")[-1].strip())
            name = re.findall(r"([\w:~]+)\s*\(", header)
            stack.append((i, is_function, name[0] if name else "lambda"))
            header_start = i + 1
        elif c == "}":
            start, is_function, name = stack.pop()
            if is_function:
                yield name, code[start:i + 1]
            header_start = i + 1
        elif c == ";":
            header_start = i + 1


def kernel_sources():
    return [p for p in CPP if KERNELS in p.parents]


def test_the_kernels_include_no_python_header():
    assert kernel_sources(), "no kernel sources found"
    offenders = []
    for path in kernel_sources():
        text = path.read_text()
        if PYTHON_HEADERS.search(code_only(text)):
            offenders.append(f"{path.relative_to(SOURCES)} includes a Python header")
        for include in LOCAL_INCLUDE.findall(text):
            target = (path.parent / include).resolve()
            if target.exists() and KERNELS not in target.parents:
                offenders.append(f"{path.relative_to(SOURCES)} includes {include}, outside the kernels")
    assert offenders == []


@pytest.mark.parametrize("path", CPP, ids=lambda p: str(p.relative_to(SOURCES)))
def test_every_released_lock_is_taken_back_in_the_same_function(path):
    code = code_only(path.read_text())
    unpaired = []
    for name, body in function_bodies(code):
        saves = len(re.findall(r"\bPyEval_SaveThread\s*\(", body))
        # An inner function's own pair is counted there too, so compare counts, not presence.
        restores = len(re.findall(r"\bPyEval_RestoreThread\s*\(", body))
        if saves != restores:
            unpaired.append(f"{name}: {saves} PyEval_SaveThread, {restores} PyEval_RestoreThread")
    assert unpaired == []


def test_the_rules_see_what_they_check():
    # The checks above are only as good as their parsing: a released lock without its return
    # and a kernel that includes Python must be caught.
    bad = code_only('''
        namespace n {
        int f(int x) noexcept {
            PyThreadState* s = PyEval_SaveThread();  // "PyEval_RestoreThread(s)" in a comment
            if (x) { return 1; }
            return 0;
        }
        void g() { auto* s = PyEval_SaveThread(); work(); PyEval_RestoreThread(s); }
        }''')
    bodies = dict(function_bodies(bad))
    assert set(bodies) == {"f", "g"}
    assert "PyEval_RestoreThread" not in bodies["f"] and "PyEval_RestoreThread" in bodies["g"]
    assert PYTHON_HEADERS.search("#include <Python.h>\n")
    assert PYTHON_HEADERS.search('#include "numpy/arrayobject.h"\n')
    assert not PYTHON_HEADERS.search("#include <cstdint>\n")
    # And the real sources do release the lock somewhere inside a body the parser finds.
    assert any("PyEval_SaveThread" in body for path in CPP
               for _, body in function_bodies(code_only(path.read_text())))
