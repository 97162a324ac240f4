# Types of the public drawing functions (the `_public` extension, which the package re-exports).
# Where a type can say it, a value that fails at run time fails the type check too: a size is a
# pair, a colour 3 or 4 channels, so tuples of other lengths are refused. Lists and arrays carry no length in their type and are checked at run time.
from typing import Any, Protocol, TypeAlias

import numpy
import pygame

class _RectWithSize(Protocol):
    # pygame.Rect, and pygame-ce's FRect too (pygame has no FRect): the size is taken.
    @property
    def size(self) -> tuple[float, float]: ...
    @property
    def topleft(self) -> tuple[float, float]: ...
    @property
    def bottomright(self) -> tuple[float, float]: ...

SizeLike: TypeAlias = (
    tuple[float, float] | list[float] | pygame.math.Vector2 | _RectWithSize | numpy.ndarray[Any, Any]
)
ColorLike: TypeAlias = (
    pygame.Color
    | str
    | tuple[int, int, int]
    | tuple[int, int, int, int]
    | list[int]
    | numpy.ndarray[Any, Any]
)

def rounded_rect(size: SizeLike, radius: float, color: ColorLike) -> pygame.Surface: ...
def rounded_rect_outline(size: SizeLike, radius: float, width: float, color: ColorLike) -> pygame.Surface: ...
