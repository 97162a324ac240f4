"""Import-time behaviour that needs a fresh interpreter: each case runs in a subprocess."""
import json
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from entries import INIT, MODULE

LONG_NUMPY_TEXT = (
    "numpy.core.multiarray failed to import (auto-generated because you didn't call "
    "'numpy.import_array()' after cimporting numpy; use '<void>numpy._import_array' to disable "
    "if you are certain you don't need it)."
)

# A meta-path finder that makes the named top-level packages look uninstalled.
HIDE = """
import importlib.abc, sys
class Hide(importlib.abc.MetaPathFinder):
    def __init__(self, names): self.names = names
    def find_spec(self, name, path, target=None):
        if name.split('.')[0] in self.names:
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)
        return None
"""


def run(script):
    code = HIDE + textwrap.dedent(script)
    result = subprocess.run(
        [sys.executable, "-c", code],
        capture_output=True,
        text=True,
        timeout=120,
        cwd=Path(__file__).parent,  # the tests folder, wherever pytest runs from
    )
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout.strip().splitlines()[-1])


def test_without_numpy_the_import_fails_with_the_numpy_text_and_pygame_is_untouched():
    out = run(
        f"""
        import json
        from entries import module_entries
        finder = Hide({{'numpy'}})
        sys.meta_path.insert(0, finder)
        try:
            import {MODULE}
        except BaseException as exc:
            outcome = [type(exc).__name__, str(exc), module_entries(exc)]
        print(json.dumps(outcome + ['pygame' in sys.modules, '{MODULE}' in sys.modules]))
        """
    )
    assert out == ["ImportError", LONG_NUMPY_TEXT, [[INIT, 1]], False, False]


def test_without_pygame_the_import_fails_at_line_10_and_succeeds_once_pygame_is_back():
    out = run(
        f"""
        import json
        from entries import module_entries
        finder = Hide({{'pygame'}})
        sys.meta_path.insert(0, finder)
        try:
            import {MODULE}
        except BaseException as exc:
            outcome = [type(exc).__name__, exc.name, module_entries(exc)[-1:]]
        sys.meta_path.remove(finder)
        import {MODULE} as again
        outcome.append(sorted(n for n in vars(again) if not n.startswith('__')))
        print(json.dumps(outcome))
        """
    )
    assert out == [
        "ModuleNotFoundError",
        "pygame",
        [[INIT, 10]],
        [
            "_create_outlined_rounded_rect_sdf",
            "_create_rounded_rect_surface_optimized",
            "np",
            "pygame",
        ],
    ]


def test_the_import_order_is_numpy_before_pygame():
    out = run(
        f"""
        import json, builtins
        seen = []
        class Watch(importlib.abc.MetaPathFinder):
            def find_spec(self, name, path, target=None):
                if name in ('numpy', 'pygame', 'numpy._core._multiarray_umath'):
                    seen.append(name)
                return None
        sys.meta_path.insert(0, Watch())
        import {MODULE}
        print(json.dumps(seen))
        """
    )
    assert out.index("numpy") < out.index("pygame")


def test_a_second_interpreter_is_refused():
    interpreters = pytest.importorskip("_interpreters")
    if not hasattr(interpreters, "new_config"):
        pytest.skip("this interpreter cannot make a legacy sub-interpreter")
    out = run(
        f"""
        import json, _interpreters
        import {MODULE}
        sub = _interpreters.create(_interpreters.new_config('legacy'))
        try:
            failure = _interpreters.run_string(sub, 'import {MODULE}')
        finally:
            _interpreters.destroy(sub)
        print(json.dumps([failure.type.__name__, failure.msg]))
        """
    )
    assert out == [
        "ImportError",
        "Interpreter change detected - this module can only be loaded into one interpreter "
        "per process.",
    ]
