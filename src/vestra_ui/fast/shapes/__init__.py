"""Anti-aliased rounded rectangles drawn by the native `fast_shapes` module.

`rounded_rect` and `rounded_rect_outline` are the public entry points: they take the sizes
and colours that pygame code passes around and return a new per-pixel-alpha surface. Both are
native (the `_public` extension), so reading the arguments costs little next to the drawing.

Importing the package imports neither pygame nor the native module: importing
`vestra_ui.fast.shapes.fast_shapes` runs this file first, and the native module's own import
does numpy before pygame and reports a missing pygame itself. Both load on the first draw.
"""

from __future__ import annotations

import sys
from typing import TYPE_CHECKING

if sys.version_info[:2] == (3, 13):
    from ._public import rounded_rect, rounded_rect_outline
else:  # fast_shapes and _public are built for CPython 3.13 only: see _version_gate.py
    from ._version_gate import rounded_rect, rounded_rect_outline

if TYPE_CHECKING:
    from ._public import ColorLike, SizeLike

__all__ = ["ColorLike", "SizeLike", "rounded_rect", "rounded_rect_outline"]


def __getattr__(name: str) -> object:
    # The type aliases need pygame, so they load on first use.
    if name in ("ColorLike", "SizeLike"):
        from . import _arguments

        return getattr(_arguments, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
