import os

# Nothing here needs a screen; set before pygame is first imported.
os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import shlex
import subprocess
import sys
import types
import weakref

import numpy as np
import pytest

# An editable install rebuilds the extensions when the package is first imported: here, in the
# process that starts pytest-xdist's workers, before they start, so that they do not all rebuild
# at once.
import vestra_ui  # noqa: F401

# fast_shapes and _public are built for CPython 3.13 alone (the package says so on the others);
# `draw` for every supported version. Below are the tests that need the two: whole modules, or
# single tests of a module that also tests `draw`. They skip elsewhere.
ON_CPYTHON_313 = sys.version_info[:2] == (3, 13)
NEEDS_CPYTHON_313 = "needs CPython 3.13, the one version fast_shapes and _public are built for"
MODULES_NEEDING_CPYTHON_313 = {
    "test_argument_binding.py", "test_conversions.py", "test_deep_recursion.py",
    "test_exit_during_call.py", "test_fast_kernels.py", "test_fault_injection.py",
    "test_filled_short_paths.py", "test_fuzz_arguments.py", "test_gallery.py",
    "test_kernel_paths.py", "test_leaks.py", "test_module_import.py", "test_module_namespace.py",
    "test_pixel_views.py", "test_public_api.py", "test_public_exit.py", "test_shape_pixels.py",
    "test_small_stacks.py", "test_thread_stress.py", "test_values.py", "test_value_leaks.py",
    "test_docs.py", "test_package_namespace.py",
}
TESTS_NEEDING_CPYTHON_313: set[str] = set()

# Modules whose tests share a module-scoped fixture (processes started together, a demo run):
# under pytest-xdist (`--dist loadgroup`) each such module runs on one worker, so that the fixture
# is made once, not once per worker that gets one of its tests.
MODULES_SHARING_A_FIXTURE = {
    "test_deep_recursion.py", "test_draw_surface_lifetime.py", "test_exit_during_call.py",
    "test_gallery.py", "test_kernel_paths.py", "test_pixel_views.py",
}


def pytest_xdist_setupnodes(config, specs):
    # pytest-xdist starts its workers with no interpreter options: they get this process's own
    # (-X dev and -W error under `make test-devmode`), which a run without workers has throughout.
    options = subprocess._args_from_interpreter_flags()
    for spec in specs:
        if options and not spec.python:
            spec.python = shlex.join([sys.executable, *options])


class _ModuleNeedingCPython313(pytest.Module):
    def collect(self):
        pytest.skip(f"{self.path.name}: {NEEDS_CPYTHON_313}")


def pytest_pycollect_makemodule(module_path, parent):
    if not ON_CPYTHON_313 and module_path.name in MODULES_NEEDING_CPYTHON_313:
        return _ModuleNeedingCPython313.from_parent(parent, path=module_path)
    return None


def pytest_collection_modifyitems(config, items):
    for item in items:
        file_name = item.path.name
        if not ON_CPYTHON_313 and f"{file_name}::{item.originalname}" in TESTS_NEEDING_CPYTHON_313:
            item.add_marker(pytest.mark.skip(reason=NEEDS_CPYTHON_313))
        if file_name in MODULES_SHARING_A_FIXTURE:
            item.add_marker(pytest.mark.xdist_group(file_name))


def make_fake_pygame():
    """A stand-in for `pygame` with the attributes the module calls: `Surface`, `SRCALPHA`,
    `surfarray.pixels3d`, `surfarray.pixels_alpha` and the surface's `fill`.

    Surfaces keep their pixels in two NumPy arrays (`rgb`, `alpha`) that the default
    `pixels3d` and `pixels_alpha` hand out; `calls` records every call out in order, and
    `live` holds the surfaces still alive (the records name a surface by its size, so they
    keep none alive). Replace or delete any attribute to inject a fault.
    """
    fake = types.ModuleType("pygame")
    fake.SRCALPHA = 0x10000
    fake.calls = []
    fake.live = weakref.WeakSet()

    class Surface:
        def __init__(self, size, flags):
            fake.calls.append(("Surface", size, flags))
            w, h = size
            self.size = size
            self.rgb = np.zeros((max(w, 0), max(h, 0), 3), np.uint8)
            self.alpha = np.zeros((max(w, 0), max(h, 0)), np.uint8)
            fake.live.add(self)

        def fill(self, color):
            fake.calls.append(("fill", color))

    def pixels3d(surface):
        fake.calls.append(("pixels3d", surface.size))
        return surface.rgb

    def pixels_alpha(surface):
        fake.calls.append(("pixels_alpha", surface.size))
        return surface.alpha

    fake.Surface = Surface
    fake.surfarray = types.ModuleType("pygame.surfarray")
    fake.surfarray.pixels3d = pixels3d
    fake.surfarray.pixels_alpha = pixels_alpha
    return fake


@pytest.fixture
def fake_pygame(monkeypatch):
    """A fresh fake `pygame` bound as the module's `pygame`; the real one is back afterwards."""
    from vestra_ui.fast.shapes import fast_shapes

    fake = make_fake_pygame()
    monkeypatch.setattr(fast_shapes, "pygame", fake)
    return fake
