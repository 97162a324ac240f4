import os

# Nothing here needs a screen; set before pygame is first imported.
os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import types
import weakref

import numpy as np
import pytest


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
