# Types of the native `draw` module. The parameters and the aliases carry the names pygame-ce's
# own draw stub gives them (ColorLike, RectLike), so code calling pygame.draw.rect moves over
# unchanged; the aliases are spelled out here because pygame has no `pygame.typing`. Unlike
# pygame's, `rect`, `width` and the radii may be fractional.
from collections.abc import Callable, Sequence
from typing import Protocol, SupportsFloat, TypeAlias

from pygame.color import Color
from pygame.rect import Rect
from pygame.surface import Surface

_Point: TypeAlias = Sequence[SupportsFloat]
_RectValue: TypeAlias = Rect | Sequence[SupportsFloat] | Sequence[_Point]

class _HasRectAttribute(Protocol):
    @property
    def rect(self) -> _RectValue | Callable[[], _RectValue]: ...

ColorLike: TypeAlias = Color | int | str | tuple[int, int, int] | tuple[int, int, int, int] | Sequence[int]
RectLike: TypeAlias = _RectValue | _HasRectAttribute

def rect(
    surface: Surface,
    color: ColorLike,
    rect: RectLike,
    width: float = 0,
    border_radius: float = 0,
    border_top_left_radius: float = -1,
    border_top_right_radius: float = -1,
    border_bottom_left_radius: float = -1,
    border_bottom_right_radius: float = -1,
) -> Rect: ...
