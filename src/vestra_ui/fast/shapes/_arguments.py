"""The argument types of every drawing function: one set, for `draw` and the public functions.

The stubs (`draw.pyi`, `_public.pyi`, `__init__.pyi`) import these aliases, and the package
re-exports them (`from vestra_ui.fast.shapes import ColorLike`), loading this module, and pygame
with it, on first use. The functions themselves read their arguments natively. Where a type can
say it, a value the functions refuse at run time fails the type check too: a size is a pair, a
rect four numbers or two pairs, a colour three or four channels, so tuples of other lengths are
type errors. Lists and arrays carry no length in their type and are checked at run time.
"""

from collections.abc import Callable
from typing import Any, Protocol, TypeAlias

import numpy
import pygame


class _RectObject(Protocol):
    """A pygame.Rect or pygame-ce's FRect (pygame has no FRect, so a protocol names both)."""

    @property
    def size(self) -> tuple[float, float]: ...
    @property
    def topleft(self) -> tuple[float, float]: ...
    @property
    def bottomright(self) -> tuple[float, float]: ...


_Point: TypeAlias = tuple[float, float] | list[float] | pygame.math.Vector2
_RectValue: TypeAlias = (
    pygame.Rect
    | _RectObject
    | tuple[float, float, float, float]
    | tuple[_Point, _Point]
    | list[float]
    | list[_Point]
    | numpy.ndarray[Any, Any]
)


class _HasRect(Protocol):
    """Anything with a `rect` attribute, or a `rect()` method, giving a rect: a sprite, say."""

    @property
    def rect(self) -> _RectValue | Callable[[], _RectValue]: ...


ColorLike: TypeAlias = (
    pygame.Color
    | str
    | tuple[int, int, int]
    | tuple[int, int, int, int]
    | list[int]
    | numpy.ndarray[Any, Any]
)
"""A colour: a pygame.Color, a colour name pygame knows, or 3 or 4 integer channels from 0 to 255
(three mean opaque). `draw` also takes an int mapped in the target surface's format."""

SizeLike: TypeAlias = (
    tuple[float, float] | list[float] | pygame.math.Vector2 | _RectObject | numpy.ndarray[Any, Any]
)
"""A (width, height) pair, or a Rect whose size is taken."""

RectLike: TypeAlias = _RectValue | _HasRect
"""A rect: a Rect or FRect, (x, y, w, h), ((x, y), (w, h)), or an object with a `rect`."""
