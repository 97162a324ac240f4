"""Anti-aliased rounded rectangles for pygame: `draw.rect` paints onto a surface, as
`pygame.draw.rect` does; `rounded_rect` and `rounded_rect_outline` return a new surface."""

from vestra_ui import __version__ as __version__

from . import draw as draw
from ._arguments import ColorLike as ColorLike
from ._arguments import RectLike as RectLike
from ._arguments import SizeLike as SizeLike
from ._public import rounded_rect as rounded_rect
from ._public import rounded_rect_outline as rounded_rect_outline

__all__ = ["ColorLike", "RectLike", "SizeLike", "draw", "rounded_rect", "rounded_rect_outline"]
