"""Anti-aliased rounded rectangles for pygame, drawn by native modules.

`draw.rect` paints onto any surface as `pygame.draw.rect` does, anti-aliased and blended;
`rounded_rect` and `rounded_rect_outline` return a new per-pixel-alpha surface holding one
shape. All three are native (the `draw` and `_public` extensions), so reading the arguments
costs little next to the drawing.

Importing the package imports neither pygame nor the native `fast_shapes` module: importing
`vestra_ui.fast.shapes.fast_shapes` runs this file first, and the native module's own import
does numpy before pygame and reports a missing pygame itself. Both load on the first draw.
`draw` and the argument types load on first use.
"""

from __future__ import annotations

import importlib
import sys
from typing import TYPE_CHECKING

from vestra_ui import __version__

if sys.version_info[:2] == (3, 13):
    from ._public import rounded_rect, rounded_rect_outline
else:  # fast_shapes and _public are built for CPython 3.13 only: see _version_gate.py
    from ._version_gate import rounded_rect, rounded_rect_outline

if TYPE_CHECKING:
    from . import draw
    from ._arguments import ColorLike, RectLike, SizeLike

__all__ = ["ColorLike", "RectLike", "SizeLike", "draw", "rounded_rect", "rounded_rect_outline"]

_ARGUMENT_TYPES = ("ColorLike", "RectLike", "SizeLike")


def __getattr__(name: str) -> object:
    # The type aliases need pygame, and `draw` is a module of its own: each loads on first use.
    if name == "draw":
        return importlib.import_module(".draw", __name__)
    if name in _ARGUMENT_TYPES:
        from . import _arguments

        return getattr(_arguments, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__() -> list[str]:
    return sorted({*globals(), *__all__})
