"""Anti-aliased rounded rectangles drawn by the native `fast_shapes` module.

`rounded_rect` and `rounded_rect_outline` are the public entry points: they take the sizes
and colours that pygame code passes around and return a new per-pixel-alpha surface.

Importing the package imports neither pygame nor the native module: importing
`vestra_ui.fast.shapes.fast_shapes` runs this file first, and the native module's own import
does numpy before pygame and reports a missing pygame itself. Both load on the first draw.
"""

from __future__ import annotations

from typing import TYPE_CHECKING

if TYPE_CHECKING:
    import pygame

    from ._arguments import ColorLike, SizeLike

__all__ = ["ColorLike", "SizeLike", "rounded_rect", "rounded_rect_outline"]


def rounded_rect(size: SizeLike, radius: float, color: ColorLike) -> pygame.Surface:
    """Return a new `pygame.SRCALPHA` surface of `size` filled with an anti-aliased rounded rectangle.

    `size` is any (width, height) pair, such as a `Rect`'s size; floats truncate toward zero.
    `radius` is limited to half the width and half the height, so a large one gives a pill.
    `color` is a `pygame.Color`, a colour name or 3 or 4 channel values from 0 to 255; each
    pixel's alpha is the colour's alpha times how much of the pixel the shape covers.

    >>> import pygame
    >>> button = rounded_rect(pygame.Rect(0, 0, 120, 40).size, 8, pygame.Color(40, 120, 220))
    >>> button.get_size(), tuple(button.get_at((60, 20)))
    ((120, 40), (40, 120, 220, 255))
    """
    from . import _arguments as arg, fast_shapes

    return fast_shapes._create_rounded_rect_surface_optimized(
        arg.size_pair(size), arg.corner_radius(radius), arg.rgba(color)
    )


def rounded_rect_outline(
    size: SizeLike, radius: float, width: float, color: ColorLike
) -> pygame.Surface:
    """Return a new `pygame.SRCALPHA` surface of `size` with an anti-aliased rounded-rectangle outline.

    The stroke is `width` pixels wide (fractions give fainter lines) and its outer edge runs
    along the surface's border; `radius` is the outer corner radius, limited to half the width
    and height. `size` and `color` are taken as by `rounded_rect`.

    >>> frame = rounded_rect_outline((120, 40), 8, 2.0, [255, 255, 255, 128])
    >>> frame.get_at((60, 20)).a, frame.get_at((60, 1)).a
    (0, 128)
    """
    from . import _arguments as arg, fast_shapes

    return fast_shapes._create_outlined_rounded_rect_sdf(
        arg.size_pair(size), arg.corner_radius(radius), arg.stroke_width(width), arg.rgba(color)
    )


def __getattr__(name: str) -> object:
    # The type aliases need pygame, so they too load on first use.
    if name in ("ColorLike", "SizeLike"):
        from . import _arguments

        return getattr(_arguments, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
