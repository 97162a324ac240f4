"""The package's face: what `import vestra_ui.fast.shapes` gives, what it loads, and its version."""
import importlib.metadata
import json
import re
import subprocess
import sys
import tomllib
from pathlib import Path

import pytest

import vestra_ui
import vestra_ui.fast.shapes as shapes

ROOT = Path(__file__).parent.parent

FRESH_IMPORT = """
import json, sys
import vestra_ui.fast.shapes as shapes
loaded = lambda: [name in sys.modules for name in
                  ('pygame', 'numpy', 'vestra_ui.fast.shapes.draw', 'vestra_ui.fast.shapes.fast_shapes')]
steps = [loaded(), 'draw' in dir(shapes)]
draw = shapes.draw
steps += [loaded(), draw.__name__, draw is sys.modules['vestra_ui.fast.shapes.draw'], shapes.draw is draw]
namespace = {}
exec('from vestra_ui.fast.shapes import *', namespace)
steps.append(sorted(name for name in namespace if name != '__builtins__'))
print(json.dumps(steps))
"""


def test_draw_loads_on_first_use_and_pygame_only_with_the_argument_types():
    done = subprocess.run([sys.executable, "-c", FRESH_IMPORT], capture_output=True, text=True,
                          timeout=120, cwd=ROOT / "tests")
    assert done.returncode == 0, done.stderr
    at_import, listed, after_draw, name, same_module, cached, star = json.loads(done.stdout.splitlines()[-1])
    assert at_import == [False, False, False, False]
    assert listed
    assert after_draw == [False, False, True, False]  # the draw module imports no pygame
    assert (name, same_module, cached) == ("vestra_ui.fast.shapes.draw", True, True)
    assert star == sorted(shapes.__all__)


def test_every_exported_name_resolves_and_others_do_not():
    from vestra_ui.fast.shapes import _arguments, _public, draw

    assert shapes.draw is draw
    assert (shapes.rounded_rect, shapes.rounded_rect_outline) == (_public.rounded_rect, _public.rounded_rect_outline)
    for name in ("ColorLike", "RectLike", "SizeLike"):
        assert getattr(shapes, name) is getattr(_arguments, name)
    with pytest.raises(AttributeError, match="has no attribute 'circle'"):
        shapes.circle  # noqa: B018


def test_the_version_is_the_one_the_project_declares():
    declared = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]["version"]
    meson = re.search(r"version:\s*'([^']+)'", (ROOT / "meson.build").read_text())
    assert meson is not None
    assert vestra_ui.__version__ == shapes.__version__ == declared == meson.group(1)
    assert importlib.metadata.version("vestra_ui") == declared  # the installed metadata


def test_the_changelog_has_a_section_for_the_version():
    changelog = (ROOT / "CHANGELOG.md").read_text()
    assert re.search(rf"^## \[{re.escape(vestra_ui.__version__)}\] - \d{{4}}-\d{{2}}-\d{{2}}$", changelog, re.M)
    assert re.search(r"^## \[Unreleased\]$", changelog, re.M)
