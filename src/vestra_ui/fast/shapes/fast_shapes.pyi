# Types of the native module. Both functions take exact tuples (a list or a tuple subclass is
# refused); size items pass through int(), so floats and numeric strings are accepted.
# The public wrappers in vestra_ui.fast.shapes take the looser forms pygame code uses.
from typing import Any, SupportsInt, TypeAlias

import pygame as pygame

_Size: TypeAlias = tuple[SupportsInt | str, SupportsInt | str]
# Red, green, blue and, when present, alpha (otherwise 255); further items are ignored.
_Color: TypeAlias = tuple[SupportsInt, ...]

__test__: dict[str, Any]

def _create_rounded_rect_surface_optimized(
    size: _Size, radius: SupportsInt, color: _Color
) -> pygame.Surface: ...
def _create_outlined_rounded_rect_sdf(
    size: _Size, radius: SupportsInt, width: float, color: _Color
) -> pygame.Surface: ...
