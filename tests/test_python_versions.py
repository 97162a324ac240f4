"""The package on every supported Python: `draw` everywhere, fast_shapes and _public on CPython
3.13 alone, and elsewhere errors that say so (`make test-pythons` runs this on 3.10 to 3.12)."""

import importlib
import subprocess
import sys

import pygame
import pytest

from vestra_ui.fast.shapes import draw, rounded_rect, rounded_rect_outline

ON_CPYTHON_313 = sys.version_info[:2] == (3, 13)
PACKAGE = "vestra_ui.fast.shapes"
NEEDS = r"needs CPython 3\.13 \(it is built for that version only\); this is cpython 3\.\d+\. "


@pytest.mark.parametrize("module", ["fast_shapes", "_public"])
def test_the_native_modules_of_cpython_313_import_there_alone(module):
    name = f"{PACKAGE}.{module}"
    if ON_CPYTHON_313:
        assert importlib.import_module(name).__name__ == name
        return
    with pytest.raises(ImportError, match=f"^{name} {NEEDS}{PACKAGE}.draw works") as raised:
        importlib.import_module(name)
    assert raised.value.name == name
    assert name not in sys.modules


@pytest.mark.skipif(ON_CPYTHON_313, reason="on CPython 3.13 the public functions draw")
@pytest.mark.parametrize("function, args", [(rounded_rect, ((4, 4), 1, (1, 2, 3))),
                                            (rounded_rect_outline, ((4, 4), 1, 1.0, (1, 2, 3)))])
def test_elsewhere_the_public_functions_say_they_need_cpython_313(function, args):
    with pytest.raises(RuntimeError, match=f"^{PACKAGE}.{function.__name__} {NEEDS}"):
        function(*args)


def test_draw_paints_on_every_version():
    surface = pygame.Surface((6, 6))
    assert draw.rect(surface, (255, 0, 0), (1, 1, 4, 4)) == pygame.Rect(1, 1, 4, 4)
    assert surface.get_at((2, 2)) == pygame.Color(255, 0, 0)
    assert surface.get_at((0, 0)) == pygame.Color(0, 0, 0)


@pytest.mark.skipif(sys.version_info >= (3, 12),
                    reason="from 3.12 on the interpreter itself enforces the module's slot")
def test_before_3_12_a_second_interpreter_cannot_import_draw():
    # Its state is process-wide: the module's exec slot refuses in the words 3.12 uses.
    inner = (f"try:\n    import {PACKAGE}.draw\n"
             "except ImportError as error:\n    print('refused:', error, flush=True)\n")
    code = f"import _testcapi, {PACKAGE}.draw\n_testcapi.run_in_subinterp({inner!r})\n"
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"refused: module {PACKAGE}.draw does not support loading in subinterpreters\n"
