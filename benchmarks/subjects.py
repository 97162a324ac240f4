"""What the benchmark times: its cases, and one factory per subject that makes one new image per call."""

from __future__ import annotations

import dataclasses
import importlib.util
import os
from collections.abc import Callable
from pathlib import Path

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")

import numpy as np  # noqa: E402
import pygame  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
RESULTS = ROOT / "benchmarks" / "results"
COLOR = (40, 120, 220, 255)

# (w, h, radius); the outline is drawn with width 2.0 everywhere and also 8.0 at the largest two.
SIZES = [(24, 24, 6), (200, 48, 12), (640, 480, 24), (1920, 1080, 32), (4096, 4096, 64)]
WIDE_OUTLINE = 8.0

MODULE = "fast_shapes"
FLOOR = "floor"
LIMIT = "limit"
SUBJECTS = [MODULE, FLOOR, LIMIT, "draw.rect", "numpy", "skia"]


@dataclasses.dataclass(frozen=True)
class Case:
    kind: str  # "filled" or "outline"
    w: int
    h: int
    radius: int
    width: float | None = None  # outline stroke width

    @property
    def pixels(self) -> int:
        return self.w * self.h

    @property
    def size(self) -> str:
        return f"{self.w}x{self.h}"

    @property
    def series(self) -> str:
        return "filled" if self.kind == "filled" else f"outline {self.width:g}"

    def label(self) -> str:
        return f"{self.series} {self.size} r{self.radius}"


# The radius sweep: a small radius, a quarter and a half of the least extent (a pill), for
# both shapes, timed against the floor and the limit only.
SWEEP_SIZES = [(640, 480), (1920, 1080), (4096, 4096)]
SWEEP_SUBJECTS = [MODULE, FLOOR, LIMIT]


def sweep_cases(sizes) -> list[Case]:
    cases = []
    for kind in ("filled", "outline"):
        for w, h in sizes:
            for radius in (4, min(w, h) // 4, min(w, h) // 2):
                cases.append(Case(kind, w, h, radius, None if kind == "filled" else 2.0))
    return cases


def all_cases(sizes) -> list[Case]:
    cases = [Case("filled", w, h, r) for w, h, r in sizes]
    cases += [Case("outline", w, h, r, 2.0) for w, h, r in sizes]
    cases += [Case("outline", w, h, r, WIDE_OUTLINE) for w, h, r in sizes if (w, h, r) in SIZES[-2:]]
    return cases


# --- subjects -------------------------------------------------------------------------------
# Each factory returns a callable that makes one new image and returns it, or raises
# Unavailable with the reason the subject is skipped.


class Unavailable(Exception):
    pass


_imports: dict[str, object] = {}


def _import(name: str, loader: Callable[[], object]):
    if name not in _imports:
        try:
            _imports[name] = loader()
        except Exception as exc:  # any import failure means "skip", with the reason shown
            _imports[name] = Unavailable(f"{name}: {type(exc).__name__}: {exc}".splitlines()[0])
    found = _imports[name]
    if isinstance(found, Unavailable):
        raise found
    return found


def _load_module():
    from vestra_ui.fast.shapes import fast_shapes

    # A shell without kernels imports fine; only time a module that draws.
    surface = fast_shapes._create_rounded_rect_surface_optimized((24, 24), 6, COLOR)
    outline = fast_shapes._create_outlined_rounded_rect_sdf((24, 24), 6, 2.0, COLOR)
    if pygame.surfarray.pixels_alpha(surface)[12, 12] != 255:
        raise RuntimeError("the filled rectangle leaves its centre transparent")
    if pygame.surfarray.pixels_alpha(outline)[0, 12] == 0:
        raise RuntimeError("the outline leaves its left edge transparent")
    return fast_shapes


def _load_reference():
    path = ROOT / "tests" / "shape_reference.py"
    if not path.exists():
        raise FileNotFoundError("tests/shape_reference.py is not in this tree yet")
    spec = importlib.util.spec_from_file_location("shape_reference", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    for name in ("filled_alpha", "outline_alpha"):
        if not hasattr(module, name):
            raise AttributeError(f"tests/shape_reference.py has no {name}")
    return module


def _load_skia():
    import skia

    return skia


def subject_module(case: Case):
    fs = _import(MODULE, _load_module)
    size, radius = (case.w, case.h), case.radius
    if case.kind == "filled":
        fn = fs._create_rounded_rect_surface_optimized
        return lambda: fn(size, radius, COLOR)
    fn, width = fs._create_outlined_rounded_rect_sdf, case.width
    return lambda: fn(size, radius, width, COLOR)


def _floor(size):
    surface = pygame.Surface(size, pygame.SRCALPHA)
    rgb = pygame.surfarray.pixels3d(surface)
    alpha = pygame.surfarray.pixels_alpha(surface)
    del rgb, alpha
    return surface


def subject_floor(case: Case):
    size = (case.w, case.h)
    return lambda: _floor(size)


def subject_limit(case: Case):
    size = (case.w, case.h)
    frombuffer, u8 = np.frombuffer, np.uint8

    # The w*h*4 bytes are written into the new surface itself, as the module has to: a separate
    # preallocated buffer is cold in cache where the just-zeroed surface is warm, which made the
    # limit lenient by up to 2x at 1920x1080. A one-byte fill of a contiguous array is a memset,
    # and cheaper to call than ctypes.memset, which would flatter the module at the small sizes.
    def call():
        surface = _floor(size)
        view = surface.get_view("0")  # the pixel bytes, contiguous (pitch is w*4 at 32 bpp)
        frombuffer(view, u8).fill(0x5A)
        del view
        return surface

    return call


def subject_draw_rect(case: Case):
    size, radius, color = (case.w, case.h), case.radius, COLOR
    draw, rect = pygame.draw.rect, pygame.Rect(0, 0, case.w, case.h)
    width = 0 if case.kind == "filled" else max(1, round(case.width))

    def call():
        surface = pygame.Surface(size, pygame.SRCALPHA)
        draw(surface, color, rect, width, border_radius=radius)
        return surface

    return call


def _oriented(alpha: np.ndarray, w: int, h: int) -> np.ndarray:
    # pixels_alpha is indexed [x, y]; accept the reference's array either way round.
    if alpha.shape == (w, h):
        return alpha
    if alpha.shape == (h, w):
        return alpha.T
    raise ValueError(f"reference returned shape {alpha.shape} for a {w}x{h} surface")


def subject_numpy(case: Case):
    ref = _import("numpy reference", _load_reference)
    w, h, radius, alpha = case.w, case.h, case.radius, COLOR[3]
    if case.kind == "filled":
        make = lambda: ref.filled_alpha(w, h, radius, alpha)  # noqa: E731
    else:
        width = case.width
        make = lambda: ref.outline_alpha(w, h, radius, width, alpha)  # noqa: E731
    rgb_value = np.array(COLOR[:3], np.uint8)

    def call():
        surface = pygame.Surface((w, h), pygame.SRCALPHA)
        rgb = pygame.surfarray.pixels3d(surface)
        rgb[...] = rgb_value
        del rgb
        view = pygame.surfarray.pixels_alpha(surface)
        view[...] = _oriented(np.asarray(make()), w, h)
        del view
        return surface

    return call


def subject_skia(case: Case):
    skia = _import("skia", _load_skia)
    w, h = case.w, case.h
    paint = skia.Paint(AntiAlias=True, Color=skia.ColorSetARGB(COLOR[3], *COLOR[:3]))
    if case.kind == "filled":
        rect = skia.Rect.MakeLTRB(0, 0, w, h)
    else:
        # The stroke is centred on its path: inset by half the width to keep it on the surface.
        paint.setStyle(skia.Paint.kStroke_Style)
        paint.setStrokeWidth(case.width)
        half = case.width / 2
        rect = skia.Rect.MakeLTRB(half, half, w - half, h - half)
    rrect = skia.RRect.MakeRectXY(rect, case.radius, case.radius)

    def call():
        surface = skia.Surface(w, h)
        surface.getCanvas().drawRRect(rrect, paint)
        surface.flushAndSubmit()
        return surface

    return call


FACTORIES = {
    MODULE: subject_module,
    FLOOR: subject_floor,
    LIMIT: subject_limit,
    "draw.rect": subject_draw_rect,
    "numpy": subject_numpy,
    "skia": subject_skia,
}


def make_subject(name: str, case: Case):
    try:
        fn = FACTORIES[name](case)
        fn()  # also the first warm-up call
        return fn, None
    except Unavailable as exc:
        return None, str(exc)
    except Exception as exc:  # a subject that fails on this case is reported, not fatal
        return None, f"{name}: {type(exc).__name__}: {exc}"
