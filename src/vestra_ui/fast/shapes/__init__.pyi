# The package's face: the public drawing functions and their argument types.
from ._public import ColorLike as ColorLike
from ._public import SizeLike as SizeLike
from ._public import rounded_rect as rounded_rect
from ._public import rounded_rect_outline as rounded_rect_outline

__all__ = ["ColorLike", "SizeLike", "rounded_rect", "rounded_rect_outline"]
